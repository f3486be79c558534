/*
 * Makes the form fonts in pixel sizes and shrinks the text of labels, check boxes and radio
 * buttons until it fits. The size a label started from is kept as a property on the label, and
 * each fit begins there again, so shorter text can grow back. FitLabel repeats the fit when its
 * text, size or font changes, and remembers what it last fitted to tell when another is due.
 */
#include "shell/formfont.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QRadioButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QVariant>
#include <QWidget>

namespace
{
// The size the form gave a label, kept on the label when it is first fitted.
const char *const FormSizeProperty = "qvFormPixelSize";
} // namespace

namespace FormFont
{

QFont font(Face face, int size, bool bold, bool underline)
{
    QFont f;
    switch (face) {
    case Face::System:
    case Face::Geneva:
        f = QFont(QStringLiteral("DejaVu Sans"));
        f.setStyleHint(QFont::SansSerif);
        break;
    case Face::Courier:
        f = QFont(QStringLiteral("DejaVu Sans Mono"));
        f.setStyleHint(QFont::Monospace);
        break;
    case Face::Times:
        f = QFont(QStringLiteral("DejaVu Serif"));
        f.setStyleHint(QFont::Serif);
        break;
    }
    // Qt accepts only a pixel size above zero, so zero or less selects SystemSize.
    f.setPixelSize(size > 0 ? size : SystemSize);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

void setFormFont(QWidget *window, int size)
{
    window->setFont(font(Face::System, size));
}

void setSize(QWidget *control, int size)
{
    QFont f = control->font();
    f.setPixelSize(size > 0 ? size : SystemSize);
    control->setFont(f);
}

bool fits(const QLabel *label, const QFont &font)
{
    return fits(label, font, label->text());
}

bool fits(const QLabel *label, const QFont &font, const QString &text)
{
    const QRect room = label->contentsRect();
    // With word wrap, long text shows as too much height; without it, as too much width.
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect need = QFontMetrics(font).boundingRect(room, flags, text);
    return need.width() <= room.width() && need.height() <= room.height();
}

int pixelSize(const QFont &f)
{
    // A font set in points reports a pixel size of -1, so the resolved font is asked instead.
    return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
}

int formSize(const QLabel *label)
{
    const QVariant size = label->property(FormSizeProperty);
    return size.isValid() ? size.toInt() : pixelSize(label->font());
}

void fit(QLabel *label)
{
    QFont f = label->font();
    // A size in points is not the form's: such a label is left as it is, so the mistake shows.
    if (f.pixelSize() <= 0)
        return;
    // Stored once only: after a fit the font may be the shrunken one, which must not pass for the
    // form's size.
    if (!label->property(FormSizeProperty).isValid())
        label->setProperty(FormSizeProperty, pixelSize(f));
    f.setPixelSize(formSize(label));
    if (!label->text().isEmpty() && label->textFormat() != Qt::RichText) {
        // Stops at SmallestSize even if the text still does not fit.
        while (f.pixelSize() > SmallestSize && !fits(label, f))
            f.setPixelSize(f.pixelSize() - 1);
    }
    if (f != label->font())
        label->setFont(f);
}

void fitLabels(QWidget *form)
{
    for (QLabel *label : form->findChildren<QLabel *>())
        fit(label);
}

void fitBoxes(QWidget *form)
{
    for (QAbstractButton *box : form->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QCheckBox *>(box) && !qobject_cast<QRadioButton *>(box))
            continue;
        QFont f = box->font();
        // Boxes keep no starting size, so this only shrinks them. The font is set at every step
        // because sizeHint measures with the box's own font.
        while (f.pixelSize() > SmallestSize && box->sizeHint().width() > box->width()) {
            f.setPixelSize(f.pixelSize() - 1);
            box->setFont(f);
        }
    }
}

} // namespace FormFont

// QLabel::setText is not virtual: text set through a QLabel pointer misses this and is fitted at
// the next paint.
void FitLabel::setText(const QString &text)
{
    QLabel::setText(text);
    refit();
}

void FitLabel::refit()
{
    // Setting the font calls changeEvent at once; the flag keeps it from storing the fitted size
    // as the form's.
    m_fitting = true;
    FormFont::fit(this);
    m_fitting = false;
    m_fittedText = text();
    m_fittedSize = size();
    // Lets changeEvent tell size from style: with 13 fitted to 11, italic at 11 keeps 13 as the
    // start, but a new size of 12 replaces it.
    m_fittedPixels = FormFont::pixelSize(font());
}

void FitLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A font set by the form (not by fitting) is the size to start from.
    if (event->type() == QEvent::FontChange && !m_fitting) {
        // Only a new size, not a new style of the fitted size (italic, bold), starts afresh.
        if (font().pixelSize() > 0 && font().pixelSize() != m_fittedPixels)
            setProperty(FormSizeProperty, font().pixelSize());
        // An invalid size never equals a real one, so the next paint refits even an empty label.
        m_fittedText.clear();
        m_fittedSize = QSize();
    }
}

void FitLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void FitLabel::paintEvent(QPaintEvent *event)
{
    if (text() != m_fittedText || size() != m_fittedSize)
        refit();
    QLabel::paintEvent(event);
}
