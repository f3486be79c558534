#pragma once
// The forms' fonts. The forms are laid out in pixels and their text sizes were made for those
// pixels, so every size a form gives is applied as a pixel size: a window then looks the same
// whatever font size the desktop prefers. "System" and Geneva are the default sans-serif,
// Courier the monospace, Times the serif.
#include <QFont>
#include <QLabel>

class QWidget;

namespace FormFont
{
enum class Face { System, Geneva, Courier, Times };

// The size of "System" when a form gives none, in pixels.
constexpr int SystemSize = 13;
// No label steps down below this size to make its text fit.
constexpr int SmallestSize = 9;

// The form's font: size in pixels (0: the system size).
QFont font(Face face = Face::System, int size = 0, bool bold = false, bool underline = false);

// Gives a window (and so every control on it that sets no font of its own) the form's system
// font at size pixels (0: the system size).
void setFormFont(QWidget *window, int size = 0);

// Sets a control's text size in pixels, keeping its face and style.
void setSize(QWidget *control, int size);

// A font's size in pixels, also when it was given in points.
int pixelSize(const QFont &font);

// The size the form gave a label, before any fitting.
int formSize(const QLabel *label);

// Whether the label's text (or text in its place) fits its rectangle in font.
bool fits(const QLabel *label, const QFont &font);
bool fits(const QLabel *label, const QFont &font, const QString &text);

// Our faces run wider than the forms' own: steps the label's font down a pixel at a time from
// the size the form gave it, not below SmallestSize, until the text fits the label's rectangle.
void fit(QLabel *label);

// fit() for every label in form that shows plain text.
void fitLabels(QWidget *form);

// The same for the captions of check boxes and radio buttons: the font steps down until mark
// and caption fit the box's width.
void fitBoxes(QWidget *form);
} // namespace FormFont

// A label that fits its text (FormFont::fit) whenever the text, the room or the form's font
// changes, also when its text is set through a plain QLabel pointer: it is fitted before it is
// drawn.
class FitLabel : public QLabel
{
public:
    using QLabel::QLabel;
    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refit();
    bool m_fitting = false;
    QString m_fittedText;
    QSize m_fittedSize;
    int m_fittedPixels = 0;
};
