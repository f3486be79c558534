#pragma once
// Whether every label of a window shows its whole text in the place the form gives it, in
// the font it is drawn with (the form's sizes were made for narrower fonts than ours).
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QRadioButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace LabelFit
{
// The labels whose text does not fit, with what they would need.
inline QStringList clipped(const QWidget *window)
{
    QStringList out;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect need = QFontMetrics(label->font()).boundingRect(room, flags, label->text());
        if (need.width() > room.width() || need.height() > room.height())
            out << QStringLiteral("%1 needs %2x%3 in %4x%5")
                       .arg(label->objectName())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height());
    }
    return out;
}

// The labels the user sees in window (drawn once first, as the window system would) whose text
// does not fit, or that stand partly outside the control that holds them, each named with the
// window.
inline QStringList clippedShown(QWidget *window)
{
    window->grab();
    QStringList out;
    const QString where = window->objectName() + QLatin1Char('/');
    struct Drawn {
        QString name;
        QRect text; // in window coordinates
    };
    QVector<Drawn> drawn;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        // The forms are laid out in pixels: a size in points grows with the desktop's setting.
        if (label->font().pixelSize() <= 0)
            out << QStringLiteral("%1%2 (\"%3\") has its size in points (%4 pt)")
                       .arg(where, label->objectName(), label->text().left(40))
                       .arg(label->font().pointSizeF());
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QFontMetrics metrics(label->font());
        const QRect need = metrics.boundingRect(room, flags, label->text());
        drawn.append({label->objectName(), need.translated(label->mapTo(window, QPoint(0, 0)))});
        if (need.width() > room.width() || need.height() > room.height())
            out << QStringLiteral("%1%2 (\"%3\") needs %4x%5 in %6x%7 at %8 px")
                       .arg(where, label->objectName(), label->text().left(40))
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(QFontInfo(label->font()).pixelSize());
        else if (label->parentWidget() && !label->parentWidget()->rect().contains(label->geometry()))
            out << QStringLiteral("%1%2 stands outside its place").arg(where, label->objectName());
    }
    // Two texts closer than a pixel apart read as one.
    for (int i = 0; i < drawn.size(); ++i)
        for (int j = i + 1; j < drawn.size(); ++j)
            if (drawn[i].text.adjusted(-1, 0, 1, 0).intersects(drawn[j].text))
                out << QStringLiteral("%1%2 runs into %3").arg(where, drawn[i].name, drawn[j].name);
    // Captions of check boxes, radio buttons and push buttons are read the same way.
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        QString caption = button->text();
        caption.remove(QLatin1Char('&'));
        if (button->font().pixelSize() <= 0)
            out << QStringLiteral("%1%2 (\"%3\") has its size in points (%4 pt)")
                       .arg(where, button->objectName(), caption.left(40))
                       .arg(button->font().pointSizeF());
        const bool box = qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button);
        // A box needs its own size hint (mark, gap and caption); a push button its caption and
        // a little frame on each side.
        const int need = box ? button->sizeHint().width()
                             : QFontMetrics(button->font()).horizontalAdvance(caption) + 6 +
                                   (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        if (need > button->width())
            out << QStringLiteral("%1%2 (\"%3\") needs %4 px across in %5 at %6 px")
                       .arg(where, button->objectName(), caption.left(40))
                       .arg(need)
                       .arg(button->width())
                       .arg(QFontInfo(button->font()).pixelSize());
    }
    return out;
}
} // namespace LabelFit
