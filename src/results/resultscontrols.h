#pragma once
// The results window's controls that Qt has no exact match for: a list box whose cell
// backgrounds the window paints (also on the empty rows below the last one), a tab panel whose
// tabs show and hide controls laid out in window coordinates, and the mastery bar, which keeps
// a maximum of 0 without turning into a busy indicator.
#include <QProgressBar>
#include <QTableWidget>
#include <QWidget>
#include <functional>

class QTabBar;

class ResultsListBox : public QTableWidget
{
    Q_OBJECT
public:
    ResultsListBox(int columns, QWidget *parent = nullptr);

    // Sets the widths of all columns but the last, which takes the rest.
    void setColumnWidths(const QList<int> &widths);
    // The first listed widths, as the form gives them (the last column included).
    QList<int> columnWidthsSetting() const { return m_widths; }
    void setHeadings(const QStringList &headings); // an empty list hides the heading row
    // Row height for the rows and for the stripes under empty rows; 0 keeps the font's height.
    void setRowHeight(int height);
    int rowHeightSetting() const;

    // The selected row, -1 when none.
    int ListIndex() const;
    void setListIndex(int row);
    // Adds an empty row at the end.
    void AddRow(const QStringList &cells = {});
    QString Cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);

    // Painted under every visible cell, rows past the last one included, in the cell's own
    // coordinates; the list then draws text and selection over it.
    std::function<bool(QPainter &g, int row, int column)> CellBackgroundPaint;
    // A press on a cell; returning true swallows it.
    std::function<bool(int row, int column, int x, int y)> CellClick;
    // A click on a heading; returning true refuses the sort.
    std::function<bool(int column)> SortColumn;

Q_SIGNALS:
    void Change();
    void DoubleClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<int> m_widths;
    int m_rowHeight = 0;
};

class ResultsTabPanel : public QWidget
{
    Q_OBJECT
public:
    ResultsTabPanel(const QStringList &captions, QWidget *parent = nullptr);

    // The tab in front, 0 to count - 1.
    int Value() const { return m_value; }
    void setValue(int value);
    // The controls a tab shows while it is in front.
    void addControl(int tab, QWidget *control);
    QTabBar *tabBar() const { return m_bar; }
    // The colour of the pane under the tabs; canvases on it erase with it.
    static QColor paneColor();

Q_SIGNALS:
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTabControls();
    QTabBar *m_bar = nullptr;
    QVector<QList<QWidget *>> m_controls;
    int m_value = 0;
};

class MasteryBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit MasteryBar(QWidget *parent = nullptr);
    int Maximum() const { return m_maximum; }
    int Value() const { return m_value; }
    void setBarMaximum(int maximum);
    void setBarValue(int value);

private:
    void refresh();
    int m_maximum = 100;
    int m_value = 0;
};
