#pragma once
// The results window's printed reports. Each report is laid out in points (1/72 inch) from
// the top-left corner of the printable area, y being a text's baseline, as fixed portrait
// layouts; nothing is scaled to the paper. The print dialog is replaceable by tests, which
// print to PDF.
#include <QColor>
#include <QDate>
#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "shell/qvarray.h"

class QPrinter;

namespace ResultsPrint
{

// One page surface in points, with the drawing state of the program's reports: a colour, a
// rectangular pen of a width and a height, and a font named as the program names them.
class Page
{
public:
    enum class Face { Geneva, System, Times };

    explicit Page(QPrinter &printer);
    ~Page();
    bool isActive() const;

    void setColor(const QColor &color);
    void setPenSize(int width, int height);
    void setFont(Face face, int size, bool bold = false, bool italic = false);

    // Text placed by the left end of its baseline.
    void text(int x, int y, const QString &text);
    // The text's width in the font in force, truncated to whole points.
    int textWidth(const QString &text) const;
    // A line drawn by the pen's rectangle, whose top-left corner follows the line.
    void line(int x1, int y1, int x2, int y2);
    // A rectangle's outline, drawn inside the rectangle.
    void frame(int x, int y, int width, int height);
    void newPage();
    int pages() const { return m_pages; }

private:
    QPrinter &m_printer;
    QPainter m_painter;
    int m_penWidth = 1;
    int m_penHeight = 1;
    int m_pages = 1;
};

// Shows the print dialog; true when the user chose to print. Tests replace it (setting up
// a PDF file, or answering false for a cancel); an empty function restores the dialog.
using PrintDialog = std::function<bool(QPrinter &printer)>;
void setPrintDialogForTests(PrintDialog dialog);

// Asks the print dialog and, unless cancelled, draws the report. False when nothing printed.
bool print(const std::function<void(Page &page)> &draw);

// ---- The reports ----

// Printed last drill. Lists are used from index 1.
struct LastDrillReport {
    QString pupil;
    QString scoreText; // the score label's text, unchanged
    QString date;
    QStringList spellAtmpt, firstTry, secondTry;
};
// The drill-log row whose date the last drill shows: the last of the run of entries with a
// time that starts at entry 1 (entry 1 itself when entry 2 has none).
int lastDrillDateRow(const StringGrid &history);
void drawLastDrill(Page &page, const LastDrillReport &report);

// Printed troublers list. Lists are used from index 1.
struct TroublersReport {
    QString pupil;
    QStringList incorrect, fullWord;
};
void drawTroublers(Page &page, const TroublersReport &report);

// Printed graph and drill log.
struct GraphLogReport {
    QString pupil;
    QVector<int> res{0}; // points at 1..P
    int Twords = 0;
    QString totalWordsText, averageText;
    StringGrid history;
};
// x of graph point k (1..P) on paper.
int graphPointX(int k, int points);
void drawGraphLog(Page &page, const GraphLogReport &report);

// Certificate of mastery.
struct CertificateReport {
    QString pupil, test, unit;
    QStringList word; // the test's words, used from index 1
    QDate today;
};
// The words with a spelling in ascending order, letter case ignored (ties keep their test
// order).
QStringList sortedWords(const QStringList &word);
// Rows per column of the certificate's word list for n words.
int certificateRows(int n);
void drawCertificate(Page &page, const CertificateReport &report);

} // namespace ResultsPrint
