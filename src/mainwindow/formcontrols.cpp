#include "mainwindow/formcontrols.h"

#include "shell/textutils.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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

SpellField::SpellField(QWidget *parent) : QLineEdit(parent) {}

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
    return QLineEdit::event(event);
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
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    if (!key.isEmpty() && Typed && text() != before)
        Typed(key);
}

#include "moc_formcontrols.cpp"
