/*
 * Extends Qt's table, tab bar and progress bar with the behaviour the results window needs. The
 * list box offers paint events, cell presses and heading presses to optional callbacks first, and
 * hands on to QTableWidget what they do not take. The tab panel keeps its own current tab in step
 * with the tab bar and shows or hides the registered controls to match. The mastery bar stores the
 * figures it is given and derives the displayed range and value from them after each change.
 */
#include "results/resultscontrols.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <algorithm>

// ---- List box ----

ResultsListBox::ResultsListBox(int columns, QWidget *parent) : QTableWidget(0, columns, parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setDragEnabled(false);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header is a scroll area, so mouse presses on headings arrive at its viewport; a filter
    // on the header itself would not see them.
    horizontalHeader()->viewport()->installEventFilter(this);
    setFrameShape(QFrame::StyledPanel);
    // Change follows the selection whatever moved it, so setListIndex can send it as well as a
    // click.
    connect(this, &QTableWidget::itemSelectionChanged, this, &ResultsListBox::Change);
}

void ResultsListBox::setColumnWidths(const QList<int> &widths)
{
    // The whole list is kept even when it is longer than the table has columns; only the widths
    // that have a column are applied.
    m_widths = widths;
    for (int c = 0; c < std::min<int>(widths.size(), columnCount()); ++c)
        setColumnWidth(c, widths.at(c));
}

void ResultsListBox::setHeadings(const QStringList &headings)
{
    if (headings.isEmpty()) {
        horizontalHeader()->hide();
        return;
    }
    setHorizontalHeaderLabels(headings);
    horizontalHeader()->show();
}

void ResultsListBox::setRowHeight(int height)
{
    m_rowHeight = height;
    if (height > 0) {
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The minimum is lowered first, so that the header's own minimum, which follows the font
        // and style, does not hold back a small row height.
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setDefaultSectionSize(height);
    }
}

int ResultsListBox::rowHeightSetting() const
{
    return m_rowHeight > 0 ? m_rowHeight : verticalHeader()->defaultSectionSize();
}

int ResultsListBox::ListIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ResultsListBox::setListIndex(int row)
{
    // A row out of range, -1 included, means no selection, so ListIndex then returns -1.
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        return;
    }
    selectRow(row);
}

void ResultsListBox::AddRow(const QStringList &cells)
{
    const int row = rowCount();
    insertRow(row);
    // Each cell of the new row gets an item: missing texts become empty and surplus ones are
    // dropped.
    for (int c = 0; c < columnCount(); ++c)
        setCell(row, c, c < cells.size() ? cells.at(c) : QString());
}

QString ResultsListBox::Cell(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void ResultsListBox::setCell(int row, int column, const QString &text)
{
    // An existing item is reused, which keeps its other properties. A new one passes to the
    // table's ownership through setItem.
    if (QTableWidgetItem *it = item(row, column)) {
        it->setText(text);
        return;
    }
    auto *it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, column, it);
}

void ResultsListBox::paintEvent(QPaintEvent *event)
{
    // The backgrounds go first because the base class draws text and selection over them. The
    // painter lives only in this block: it must be gone before the base class opens its own on the
    // same viewport.
    if (CellBackgroundPaint) {
        QPainter g(viewport());
        const int step = rowHeightSetting();
        const int height = viewport()->height();
        // Rows in use from the first one in view, then rows of the set height below them.
        int row = std::max(0, rowAt(0));
        // The top is negative when the first visible row is partly scrolled away. With 3 rows of
        // 20 in a viewport 100 high, rows 3 and 4 are painted at 60 and 80.
        int top = rowCount() > 0 ? rowViewportPosition(row) : 0;
        // A step of 0 would never move top past the last row, so the loop would not end.
        while (top < height && step > 0) {
            const int rowHeight = row < rowCount() ? this->rowHeight(row) : step;
            for (int c = 0; c < columnCount(); ++c) {
                const int left = columnViewportPosition(c);
                const int width = columnWidth(c);
                if (width <= 0)
                    continue;
                // Saving and restoring around each cell keeps the clip, the offset and the
                // callback's pen or font from reaching the next one. The clip is set before the
                // translation because its rectangle is in viewport coordinates.
                g.save();
                g.setClipRect(QRect(left, top, width, rowHeight));
                g.translate(left, top);
                CellBackgroundPaint(g, row, c);
                g.restore();
            }
            top += rowHeight;
            ++row;
        }
    }
    QTableWidget::paintEvent(event);
}

void ResultsListBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (CellClick && index.isValid()) {
        const QRect cell = visualRect(index);
        // The callback gets the position within the cell: a press at x 112 in a cell starting at
        // 100 passes 12. When it returns true the base class never sees the press, so the
        // selection stays as it was.
        if (CellClick(index.row(), index.column(), at.x() - cell.left(), at.y() - cell.top())) {
            event->accept();
            return;
        }
    }
    if (!index.isValid()) {
        // A click below the last row takes the selection away.
        clearSelection();
        // clearSelection leaves the current cell in place, so that is reset separately.
        setCurrentIndex(QModelIndex());
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void ResultsListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    // The signal goes out after the base class has handled the event, and also for a double-click
    // below the last row, where there is no cell.
    if (event->button() == Qt::LeftButton)
        Q_EMIT DoubleClick();
}

bool ResultsListBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int column = horizontalHeader()->logicalIndexAt(mouse->position().toPoint());
        // logicalIndexAt gives -1 beyond the last heading, and the callback is not asked then.
        // Returning true ends the event here, before the header handles it.
        if (SortColumn && column >= 0 && SortColumn(column))
            return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---- Tab panel ----

ResultsTabPanel::ResultsTabPanel(const QStringList &captions, QWidget *parent)
    : QWidget(parent), m_controls(captions.size())
{
    m_bar = new QTabBar(this);
    m_bar->setObjectName(QStringLiteral("ResultsPanelTabs"));
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setFocusPolicy(Qt::NoFocus);
    for (const QString &caption : captions)
        m_bar->addTab(caption);
    m_bar->setCurrentIndex(0);
    // Connected only after the tabs are added: the first addTab already changes the current index
    // and would call setValue during construction.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) { setValue(index); });
}

QColor ResultsTabPanel::paneColor()
{
    return QColor(0xE4, 0xE4, 0xE4);
}

void ResultsTabPanel::setValue(int value)
{
    if (value < 0 || value >= m_controls.size())
        return;
    const bool changed = value != m_value;
    // m_value is stored before the bar is moved, because setCurrentIndex calls back into this
    // method. The inner call then finds nothing changed and sends no signal, so going from tab 0
    // to 2 sends Change once, after the controls have been switched.
    m_value = value;
    if (m_bar->currentIndex() != value)
        m_bar->setCurrentIndex(value);
    showTabControls();
    if (changed)
        Q_EMIT Change();
}

void ResultsTabPanel::addControl(int tab, QWidget *control)
{
    // tab must be a valid index. The control is neither reparented nor moved, and its plain
    // pointer is used at each later switch, so it has to outlive those.
    m_controls[tab].append(control);
    control->setVisible(tab == m_value);
}

void ResultsTabPanel::showTabControls()
{
    for (int tab = 0; tab < m_controls.size(); ++tab)
        for (QWidget *w : m_controls.at(tab))
            w->setVisible(tab == m_value);
}

void ResultsTabPanel::resizeEvent(QResizeEvent *)
{
    const QSize hint = m_bar->sizeHint();
    // The bar is centred at its preferred width: 300 in a panel of 400 starts at x 50.
    m_bar->setGeometry((width() - hint.width()) / 2, 0, std::min(hint.width(), width()), hint.height());
}

void ResultsTabPanel::paintEvent(QPaintEvent *)
{
    // The pane starts half-way down the tabs, as on the program's original look.
    QPainter g(this);
    const int top = m_bar->sizeHint().height() / 2;
    // drawRect's outline reaches one pixel past the given size, hence the - 1. With a bar 30 high
    // in a panel 200 high, the pane runs from y 15 to y 199.
    const QRect pane(0, top, width() - 1, height() - top - 1);
    g.fillRect(pane, paneColor());
    g.setPen(QColor(0xA8, 0xA8, 0xA8));
    g.drawRect(pane);
}

// ---- Mastery bar ----

MasteryBar::MasteryBar(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(false);
    refresh();
}

void MasteryBar::setBarMaximum(int maximum)
{
    m_maximum = maximum;
    refresh();
}

void MasteryBar::setBarValue(int value)
{
    // The value is stored unclamped, so the two setters can come in either order: 30 under a
    // maximum of 20 shows as 20, and as 30 once the maximum is 40.
    m_value = value;
    refresh();
}

void MasteryBar::refresh()
{
    // A range of 0 to 0 would make Qt's bar a busy indicator; a full bar of nothing is shown
    // as empty.
    if (m_maximum <= 0) {
        QProgressBar::setRange(0, 1);
        QProgressBar::setValue(0);
        return;
    }
    // The range is set before the value because QProgressBar ignores a value outside its current
    // range; the clamp serves the same rule.
    QProgressBar::setRange(0, m_maximum);
    QProgressBar::setValue(std::clamp(m_value, 0, m_maximum));
}
