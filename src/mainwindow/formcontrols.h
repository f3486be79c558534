#pragma once
// Small controls of the drill screen that Qt has no ready widget for: the rounded score
// panel, the thin rules, the drawing canvases and the typing field with its key hook.
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <functional>

// A filled rounded rectangle with a border.
class RoundRectangle : public QWidget
{
    Q_OBJECT
public:
    explicit RoundRectangle(QWidget *parent = nullptr);
    QColor FillColor = QColor(0xED, 0xF3, 0xFE);
    QColor BorderColor = QColor(0x7F, 0x7F, 0x7F);
    int BorderWidth = 2;
    int OvalWidth = 16;
    int OvalHeight = 16;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A straight one-pixel rule.
class LineControl : public QWidget
{
    Q_OBJECT
public:
    explicit LineControl(QWidget *parent = nullptr);
    QColor BorderColor = Qt::black;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A canvas. What is drawn "straight onto the canvas" goes into its surface and stays there
// until drawn over; the backdrop lies beneath it, and the Paint handler (when set) draws last.
class CanvasControl : public QWidget
{
    Q_OBJECT
public:
    explicit CanvasControl(QWidget *parent = nullptr);

    void setBackdrop(const QPixmap *picture); // nullptr: none
    const QPixmap &backdrop() const { return m_backdrop; }

    // The canvas's own graphics, the widget's size, transparent where nothing was drawn.
    QImage &surface();
    // Draws picture (nullptr draws nothing) scaled into target on the surface.
    void drawPicture(const QPixmap *picture, const QRect &target);
    // Clears target: neither what was drawn there nor the backdrop shows any more, only the
    // form's background behind the canvas.
    void clearRect(const QRect &target);
    // A new pose: picture scaled into target, alone there on the form's background (a picture
    // drawn with drawPicture lies over what was there). A missing picture changes nothing.
    void showPicture(const QPixmap *picture, const QRect &target);

    std::function<void(QPainter &)> Paint;
    std::function<bool(int x, int y)> MouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap m_backdrop;
    QRegion m_cleared; // where the backdrop no longer shows
    QImage m_surface;
};

// The typing field: hands every key to KeyDown before the field applies it; KeyDown
// returning true swallows the key. Each letter the field then takes from the user, by whatever
// road (a key, an input method's composed letter, a paste, the middle-click selection, a drop), is
// handed to Typed once, as is a Backspace key that removed something; what the program itself
// puts in (setText, insert) is not. The field holds only what its keys let in
// (allows): the characters the data files join their fields with never get in.
// A key that an enabled item of its window's menus shows as its shortcut is the menu's: the
// field's own editing keys (Ctrl+E, Ctrl+K, Ctrl+U on Linux) give way.
class SpellField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SpellField(QWidget *parent = nullptr);
    std::function<bool(const QString &key)> KeyDown;
    std::function<void(const QString &key)> Typed;

    // Whether the field takes c: what a key can type, but for the backslash (control characters,
    // line ends and character 17 are no typed letters).
    static bool allows(QChar c);
    // text without what the field does not take.
    static QString admitted(const QString &text);

public Q_SLOTS:
    // Paste (the Edit menu's, by name): the user's road, as a key is.
    void paste();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void edited(const QString &now);
    void handOver();
    // Where what the user puts in by event will begin (-1: where it lands, as for a drop).
    qsizetype editStartFor(const QEvent *event) const;

    QString m_shown;         // the text before the edit under way
    qsizetype m_editStart = -1; // where the user's edit under way began, -1 when not known
    QStringList m_taken;     // letters taken, handed to Typed once the event is done
    int m_userDepth = 0;     // inside event() or paste(): the user's edit, handed over once done
    bool m_backspaceKey = false;
};
