/*
 * One progress dialog is made on first request, shown without blocking, and tracked by a guarded
 * pointer that empties itself when the dialog is deleted. The window does no matching itself; a
 * click on Stop is passed on through the flag Module1::stopmerge. finish() turns the button into
 * OK, and the same handler then closes the window.
 */
#include "testeditor/autofillwindow.h"
#include "shell/formfont.h"
#include "shell/windowplace.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "shell/module1.h"
#include "testeditor/testeditor.h"

namespace
{
QPointer<AutoFillWindow> g_shared;
}

AutoFillWindow *AutoFillWindow::shared()
{
    if (!g_shared) {
        // Without an editor the parent is null, and the constructor then skips the centring.
        g_shared = new AutoFillWindow(TestEditor::exists() ? TestEditor::shared() : nullptr);
        g_shared->open();
    }
    return g_shared;
}

bool AutoFillWindow::exists()
{
    return !g_shared.isNull();
}

AutoFillWindow::AutoFillWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AutoFillWindow"));
    // Closing deletes the object, which clears g_shared, so a later shared() builds a fresh window
    // with m_finished false and the count at 0.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Auto-Fill Sayings"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(389, 187);
    // Centred over the editor: Qt would leave the frame out and stand it a title bar too high.
    if (parent)
        WindowPlace::centredOver(this, parent);
    FormFont::setFormFont(this, 12);
    const auto label = [this](const char *name, const QRect &r, const QString &text,
                              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto *l = new FitLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(r);
        l->setAlignment(align);
        return l;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    StaticText3 = label("StaticText3", {14, 6, 126, 19}, QStringLiteral("Preparing…"));
    StaticText4 = label("StaticText4", {139, 6, 238, 19}, QString());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(13, 36, 361, 12);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StaticText8 = label("StaticText8", {4, 74, 117, 19}, QStringLiteral("Found Match for :"), right);
    StaticText9 = label("StaticText9", {129, 75, 224, 16}, QString());
    StaticText7 = label("StaticText7", {20, 105, 347, 35}, QString(), Qt::AlignLeft | Qt::AlignTop);
    StaticText7->setWordWrap(true);
    StaticText5 = label("StaticText5", {6, 154, 66, 19}, QStringLiteral("Matches:"), right);
    StaticText6 = label("StaticText6", {80, 153, 70, 20}, QStringLiteral("0"));
    PushButton1 = new QPushButton(QStringLiteral("Stop"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(306, 153, 69, 20);
    // Push buttons in a dialog are auto-default, so Enter could otherwise stop the run. finish()
    // makes the button the default once Enter may close the window.
    PushButton1->setAutoDefault(false);
    connect(PushButton1, &QPushButton::clicked, this, &AutoFillWindow::PushButton1_Action);
}

void AutoFillWindow::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // The etched divider and the saying's frame.
    p.setPen(QColor(0x7F, 0x7F, 0x7F));
    p.drawLine(14, 63, 373, 63);
    p.setPen(Qt::white);
    p.drawLine(14, 64, 373, 64);
    // StaticText7 lies inside this box. With a one-pixel pen drawRect covers one pixel more than
    // the given size, so 360 by 43 below outlines exactly the 361 by 44 filled here.
    p.fillRect(QRect(13, 99, 361, 44), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(QRect(13, 99, 360, 43));
}

void AutoFillWindow::PushButton1_Action()
{
    Module1::stopmerge = true;
    // Calls done() and not reject(): the override below calls back into this method and would
    // recurse without end.
    done(QDialog::Rejected);
}

void AutoFillWindow::reject()
{
    // Escape is Stop during the run; afterwards only OK closes the window.
    if (!m_finished)
        PushButton1_Action();
}

void AutoFillWindow::finish()
{
    m_finished = true;
    PushButton1->setText(QStringLiteral("OK"));
    PushButton1->setDefault(true);
}
