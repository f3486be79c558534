#pragma once
// Reads back what a report printed to PDF: the words on each page with their boxes (pdftotext
// -bbox, in points from the page's top-left corner) and a page as a picture (pdftoppm).
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "results/resultsprint.h"

#include <QPrinter>

namespace PdfCheck
{

struct Word {
    int page = 0; // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
    // The baseline of DejaVu text: the box runs from the ascent above it to the descent
    // below it (0.928 and 0.236 of the size).
    double baseline() const { return yMax - (yMax - yMin) * 0.236 / 1.164; }
};

struct Document {
    int pages = 0;
    QVector<Word> words;

    QVector<Word> onPage(int page) const
    {
        QVector<Word> out;
        for (const Word &w : words)
            if (w.page == page)
                out << w;
        return out;
    }
    // The first word with this text on the page, or nullptr.
    const Word *find(int page, const QString &text) const
    {
        for (const Word &w : words)
            if (w.page == page && w.text == text)
                return &w;
        return nullptr;
    }
    // The words of one line (same baseline, within a point), left to right, joined by blanks.
    QString lineAt(int page, double baseline) const
    {
        QVector<Word> line;
        for (const Word &w : words)
            if (w.page == page && qAbs(w.baseline() - baseline) <= 1.0)
                line << w;
        std::sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.xMin < b.xMin; });
        QStringList texts;
        for (const Word &w : line)
            texts << w.text;
        return texts.join(' ');
    }
};

inline QString unescape(QString s)
{
    s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    return s.replace("&amp;", "&");
}

inline Document read(const QString &pdf)
{
    Document doc;
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return doc;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0) == "<page ") {
            ++doc.pages;
            continue;
        }
        doc.words << Word{
            doc.pages,
            m.captured(1).toDouble(),
            m.captured(2).toDouble(),
            m.captured(3).toDouble(),
            m.captured(4).toDouble(),
            unescape(m.captured(5)).normalized(QString::NormalizationForm_KC)}; // ligatures as letters
    }
    return doc;
}

// Page `page` (from 1) at dpi dots per inch.
inline QImage render(const QString &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("page");
    QProcess::execute("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                                   QString::number(page), "-singlefile", pdf, base});
    return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
}

// Makes the reports print into pdf on US Letter with no margins, so points on the page are
// the layout's own; *asked counts the dialogs shown. accept false stands for Cancel.
inline void printTo(const QString &pdf, bool accept = true, int *asked = nullptr)
{
    ResultsPrint::setPrintDialogForTests([=](QPrinter &printer) {
        if (asked)
            ++*asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        return accept;
    });
}

} // namespace PdfCheck
