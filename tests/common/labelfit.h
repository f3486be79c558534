#pragma once
// Whether every label of a window shows its whole text in the place the form gives it, in
// the font it is drawn with (the form's sizes were made for narrower fonts than ours).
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
} // namespace LabelFit
