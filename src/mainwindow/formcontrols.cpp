#include "mainwindow/formcontrols.h"

#include "shell/textutils.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

#include <algorithm>
#include <utility>

RoundRectangle::RoundRectangle(QWidget *parent) : QWidget(parent) {}

void RoundRectangle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = BorderWidth / 2.0;
    QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(BorderColor, BorderWidth));
    p.setBrush(FillColor);
    p.drawRoundedRect(r, OvalWidth / 2.0, OvalHeight / 2.0);
}

LineControl::LineControl(QWidget *parent) : QWidget(parent) {}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), BorderColor);
}

CanvasControl::CanvasControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void CanvasControl::setBackdrop(const QPixmap *picture)
{
    m_backdrop = picture ? *picture : QPixmap();
    m_cleared = QRegion();
    update();
}

QImage &CanvasControl::surface()
{
    if (m_surface.size() != size()) {
        QImage grown(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        if (!m_surface.isNull()) {
            QPainter p(&grown);
            p.drawImage(0, 0, m_surface);
        }
        m_surface = grown;
    }
    return m_surface;
}

void CanvasControl::drawPicture(const QPixmap *picture, const QRect &target)
{
    if (!picture || picture->isNull())
        return;
    QPainter p(&surface());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, *picture);
    p.end();
    update();
}

void CanvasControl::clearRect(const QRect &target)
{
    // Clear, not painted: the form's own background shows there, whatever colour or picture it is.
    QPainter p(&surface());
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(target, Qt::transparent);
    p.end();
    m_cleared += target;
    update();
}

void CanvasControl::showPicture(const QPixmap *picture, const QRect &target)
{
    if (!picture || picture->isNull())
        return;
    clearRect(target);
    drawPicture(picture, target);
}

void CanvasControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_backdrop.isNull()) {
        p.save();
        p.setClipRegion(QRegion(rect()).subtracted(m_cleared));
        p.drawPixmap(0, 0, m_backdrop);
        p.restore();
    }
    if (!m_surface.isNull())
        p.drawImage(0, 0, m_surface);
    if (Paint)
        Paint(p);
}

void CanvasControl::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (MouseDown && MouseDown(at.x(), at.y()))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CanvasControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    surface();
}

namespace
{
// Every road text takes into the field passes here: keys, input methods, paste, drops.
class AnswerFilter : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            if (SpellField::allows(input.at(i)))
                kept += input.at(i);
            else if (i < pos)
                --newPos;
        }
        input = kept;
        pos = newPos;
        return Acceptable;
    }
};
} // namespace

SpellField::SpellField(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new AnswerFilter(this));
    connect(this, &QLineEdit::textEdited, this, &SpellField::edited);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &now) { m_shown = now; });
}

bool SpellField::allows(QChar c)
{
    return c.isPrint() && c != u'\\';
}

QString SpellField::admitted(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (allows(c))
            out += c;
    return out;
}

void SpellField::edited(const QString &now)
{
    const QString before = m_shown;
    m_shown = now;
    const qsizetype editStart = std::exchange(m_editStart, -1);
    if (m_userDepth == 0)
        return; // the program's own edit
    // What came in lies between the part the edit kept at the front and the part kept at the end.
    // Where the kept text reads the same as what came in (a "c" typed over a selected "cat"), the
    // text alone cannot tell them apart: what came in ends at the cursor, and begins where the
    // edit began (a replaced selection's start), else as many letters before the cursor as the
    // text grew by.
    const qsizetype cursor = cursorPosition();
    qsizetype frontLimit = cursor - std::max<qsizetype>(now.size() - before.size(), 0);
    if (editStart >= 0)
        frontLimit = std::min(frontLimit, editStart);
    const qsizetype backLimit = now.size() - cursor;
    qsizetype front = 0;
    const qsizetype shorter = std::min(before.size(), now.size());
    while (front < shorter && front < frontLimit && before.at(front) == now.at(front))
        ++front;
    qsizetype back = 0;
    while (back < shorter - front && back < backLimit &&
           before.at(before.size() - 1 - back) == now.at(now.size() - 1 - back))
        ++back;
    const QString inserted = now.mid(front, now.size() - front - back);
    if (inserted.isEmpty()) {
        if (m_backspaceKey && now.size() < before.size())
            m_taken << QString(QChar(8));
    }
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        qsizetype n = 1;
        if (inserted.at(i).isHighSurrogate() && i + 1 < inserted.size() && inserted.at(i + 1).isLowSurrogate())
            n = 2;
        m_taken << inserted.mid(i, n);
        i += n - 1;
    }
}

qsizetype SpellField::editStartFor(const QEvent *event) const
{
    // A key, an input method's letter and a paste replace the selection or go in at the cursor.
    // (A middle click or a drop puts its text where the pointer is.)
    if (event && event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod)
        return -1;
    qsizetype start = hasSelectedText() ? selectionStart() : cursorPosition();
    // An input method may replace letters before the cursor with the one it composed.
    if (event && event->type() == QEvent::InputMethod) {
        const auto *im = static_cast<const QInputMethodEvent *>(event);
        if (im->replacementLength() > 0)
            start = std::max<qsizetype>(start + im->replacementStart(), 0);
    }
    return start;
}

void SpellField::paste()
{
    if (m_userDepth == 0)
        m_editStart = editStartFor(nullptr);
    ++m_userDepth;
    QLineEdit::paste();
    --m_userDepth;
    if (m_userDepth == 0 && !m_taken.isEmpty())
        handOver();
}

void SpellField::handOver()
{
    const QStringList taken = std::exchange(m_taken, {});
    if (Typed)
        for (const QString &letter : taken)
            Typed(letter);
}

bool SpellField::event(QEvent *event)
{
    // Before a shortcut is matched the field is asked whether it wants the key as typing. The
    // menus' enabled items are current by then (the menu bar updates them for every such key).
    if (event->type() == QEvent::ShortcutOverride) {
        if (Module1::IsMenuShortcut(this, static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
    }
    // What the user put in is echoed once the field is done with the event, as after any key.
    if (m_userDepth == 0)
        m_editStart = editStartFor(event);
    ++m_userDepth;
    const bool result = QLineEdit::event(event);
    --m_userDepth;
    if (m_userDepth == 0 && !m_taken.isEmpty())
        handOver();
    return result;
}

void SpellField::keyPressEvent(QKeyEvent *event)
{
    QString key = event->text();
    switch (event->key()) {
    case Qt::Key_Backspace:
        key = QString(QChar(8));
        break;
    case Qt::Key_Return:
        key = QString(QChar(13));
        break;
    case Qt::Key_Enter:
        key = QString(QChar(3));
        break;
    default:
        break;
    }
    if (!key.isEmpty() && KeyDown && KeyDown(key)) {
        event->accept();
        return;
    }
    m_backspaceKey = event->key() == Qt::Key_Backspace;
    QLineEdit::keyPressEvent(event);
    m_backspaceKey = false;
}

#include "moc_formcontrols.cpp"
