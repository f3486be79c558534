// Draws the program's pictures (owl frames, icons, title, application icon) with QPainter and
// writes them as PNG files into the folder given on the command line.
//
// Every picture is drawn at a multiple of its final size and scaled down smoothly, so small
// icons keep clean edges. Pictures that the program shows with white as transparent use no
// pure white inside the drawing (off-white instead), so nothing inside them disappears.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace
{

// Set by main before the first save; save puts it in front of each file name. When a second folder
// is given, main changes it near the end, so the pictures saved after that go there.
QString outDir;

const QColor OffWhite(250, 250, 244);
const QColor Outline(70, 42, 22);
const QColor Feather(140, 92, 48);
const QColor FeatherDark(104, 66, 32);
const QColor Belly(233, 211, 166);
const QColor Disc(243, 227, 195);
const QColor Iris(245, 180, 0);
const QColor Beak(232, 154, 44);
const QColor BeakDark(150, 84, 14);
const QColor MouthInside(96, 30, 30);
const QColor Talon(214, 132, 30);
const QColor Branch(110, 74, 40);

// The face canvas lies at (45, 30) on the body canvas and is 31 x 24.
const QPointF FaceOrigin(45, 30);

using Drawing = std::function<void(QPainter &)>;

// Draws in logical units of the final size, supersampled, then scales down.
QImage render(int w, int h, const Drawing &draw, QColor background = Qt::transparent, int factor = 8)
{
    // A 32 x 32 icon at factor 8 is drawn on 256 x 256 pixels. With premultiplied alpha the smooth
    // scaling below weighs colours by their opacity, so clear pixels do not tint the edges.
    QImage big(w * factor, h * factor, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled even when the background is
    // transparent.
    big.fill(background);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is scaled.
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // From here on coordinates, pen widths and font pixel sizes are all in units of the final
        // picture; a pen of 1.0 covers 8 pixels at factor 8.
        p.scale(factor, factor);
        draw(p);
    }
    // The ratio is the same on both sides, so ignoring it distorts nothing and gives exactly w x
    // h. The result leaves the premultiplied form because PNG stores plain alpha.
    return big.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// The first picture that cannot be written ends the program with status 1; those already written
// stay. The folder must exist, since QImage::save does not create it.
void save(const QImage &img, const QString &name)
{
    const QString path = outDir + "/" + name;
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Replaces Qt's default square caps and bevelled joins with round ones. A round cap reaches half
// the pen width past each end of a line, so strokes come out a little longer than their
// coordinates.
QPen pen(QColor c, double w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// ---------------------------------------------------------------------------------------------
// The owl's face, in the face canvas's own coordinates (0..31 x 0..24).

enum class Eyes { Open, HalfShut, Squeezed, Happy };

// The defaults are the resting face: eyes open, beak shut, no cheeks. The braces in main fill the
// members by position, so their order matters.
struct Face {
    Eyes eyes = Eyes::Open;
    double mouth = 0; // how far the lower beak drops, 0 (closed) to 5
    bool cheeks = false;
};

// Draws one eye around its centre c. The left flag matters to the Squeezed shape alone; the others
// look the same on both sides.
void drawEye(QPainter &p, QPointF c, Eyes eyes, bool left)
{
    const double r = 6.2;
    switch (eyes) {
    case Eyes::Open:
    case Eyes::HalfShut: {
        p.setPen(pen(Outline, 0.9));
        p.setBrush(Iris);
        p.drawEllipse(c, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 14, 10));
        // The pupil sits a little low, and the highlight after it goes up and to the left in both
        // eyes, so both seem lit from the same side.
        p.drawEllipse(c + QPointF(0, 0.3), 3.3, 3.3);
        p.setBrush(OffWhite);
        p.drawEllipse(c + QPointF(-1.3, -1.2), 1.1, 1.1);
        // A half-shut eye is the complete open eye with the lid painted over it, which is why both
        // cases share this code.
        if (eyes == Eyes::HalfShut) {
            // Upper lid down to the middle of the eye.
            QPainterPath lid;
            lid.moveTo(c + QPointF(-r, 0.4));
            // Qt counts angles anticlockwise from three o'clock, so starting at 180 and sweeping
            // -180 runs from the left over the top to the right. The closing edge slants by 0.4,
            // which the lid line drawn next hides.
            lid.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180, -180);
            lid.closeSubpath();
            p.setBrush(QColor(196, 160, 110));
            p.setPen(Qt::NoPen);
            p.drawPath(lid);
            p.setPen(pen(Outline, 0.9));
            p.setBrush(Qt::NoBrush);
            p.drawLine(c + QPointF(-r, 0.4), c + QPointF(r, 0.4));
            // The lid's fill has covered the inner part of the outline, so the ring is drawn
            // again, with no brush to keep the eye beneath.
            p.drawEllipse(c, r, r);
        }
        break;
    }
    case Eyes::Squeezed: {
        // Screwed shut: ">" and "<".
        p.setPen(pen(Outline, 1.5));
        p.setBrush(Qt::NoBrush);
        // Flips the x offsets: 1 gives the left eye a ">" and -1 gives the right eye a "<", so
        // both points face the beak.
        const double s = left ? 1 : -1;
        QPolygonF v;
        v << c + QPointF(-3.5 * s, -3.5) << c + QPointF(3.5 * s, 0) << c + QPointF(-3.5 * s, 3.5);
        p.drawPolyline(v);
        break;
    }
    case Eyes::Happy: {
        // Smiling eyes: arcs bowed upward.
        p.setPen(pen(Outline, 1.5));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(c + QPointF(-4.2, 1.8));
        // The curve reaches half-way to its control point: with ends at 1.8 and control at -5.2,
        // its top lies at 0.9 - 2.6 = -1.7 from the centre.
        arc.quadTo(c + QPointF(0, -5.2), c + QPointF(4.2, 1.8));
        p.drawPath(arc);
        break;
    }
    }
}

// Paints from back to front in its own 31 x 24 units, without clipping. It serves both drawOwl,
// which moves the origin to FaceOrigin, and the separate face frames in main, so the two match in
// shape and size.
void drawFace(QPainter &p, const Face &f)
{
    // Flat disc colour over the whole canvas, so a frame always covers the previous one.
    p.fillRect(QRectF(0, 0, 31, 24), Disc);

    // Brows: a soft darker V between the eyes.
    p.setPen(pen(QColor(214, 190, 150), 1.0));
    p.drawLine(QPointF(12.5, 2.2), QPointF(15.5, 5.0));
    p.drawLine(QPointF(18.5, 2.2), QPointF(15.5, 5.0));

    // The eye centres 8.2 and 22.8 are mirror images about x = 15.5, the middle of the canvas,
    // where the beak's tip also lies.
    drawEye(p, QPointF(8.2, 9.2), f.eyes, true);
    drawEye(p, QPointF(22.8, 9.2), f.eyes, false);

    if (f.cheeks) {
        p.setPen(Qt::NoPen);
        // The alpha of 170 lets some of the disc colour through, which softens the blush.
        p.setBrush(QColor(240, 150, 140, 170));
        p.drawEllipse(QPointF(4.0, 18.0), 2.8, 1.7);
        p.drawEllipse(QPointF(27.0, 18.0), 2.8, 1.7);
    }

    // Beak: the upper half is fixed, the lower half drops as the owl talks.
    const double top = 12.6, hinge = 16.2, k = f.mouth;
    // The opening is wider than the beak, so drawing it for a shut beak would leave dark strips on
    // either side.
    if (k > 0.05) {
        QPolygonF inside;
        inside << QPointF(12.2, hinge - 0.3) << QPointF(18.8, hinge - 0.3) << QPointF(17.6, hinge + k + 0.8)
               << QPointF(13.4, hinge + k + 0.8);
        p.setPen(Qt::NoPen);
        p.setBrush(MouthInside);
        p.drawPolygon(inside);
        p.setBrush(QColor(220, 90, 90));
        // The tongue grows with the opening but keeps a half-height of at least 0.5: a mouth of
        // 1.4 would give 0.31 and is raised to 0.5, while 4.3 gives 0.95.
        p.drawEllipse(QPointF(15.5, hinge + k * 0.75 + 0.4), 1.5, std::max(0.5, k * 0.22));
    }
    QPolygonF lower;
    // The whole lower half shifts down by k. At 4.3, the widest mouth main asks for, the tip lies
    // at 16.2 + 4.3 + 3.4 = 23.9, just inside the canvas height of 24.
    lower << QPointF(13.2, hinge + k) << QPointF(17.8, hinge + k) << QPointF(15.5, hinge + k + 3.4);
    p.setPen(pen(BeakDark, 0.7));
    p.setBrush(Beak.darker(108));
    p.drawPolygon(lower);
    QPolygonF upper;
    // Drawn after the lower half so that it overlaps it. With the beak shut the upper tip is at
    // 18.4 and the lower at 19.6, so a darker edge shows below.
    upper << QPointF(12.7, top) << QPointF(18.3, top) << QPointF(15.5, hinge + 2.2);
    p.setBrush(Beak);
    p.drawPolygon(upper);
}

// ---------------------------------------------------------------------------------------------
// The owl's body on the 100 x 118 canvas.

enum class Pose { Rest, Lift1, Lift2, Point, Cheer };

// One wing from its shoulder; angle in degrees from hanging straight down, turning outward.
void drawWing(QPainter &p, QPointF shoulder, double angle, bool left, double length = 27)
{
    // The shift and turn below must not reach the caller, which goes on drawing in body
    // coordinates.
    p.save();
    p.translate(shoulder);
    // Positive angles turn clockwise on screen, which swings a hanging wing to the left; the right
    // wing takes the negative angle so that it too turns outward.
    p.rotate(left ? angle : -angle);
    QPainterPath w;
    w.moveTo(0, 0);
    w.cubicTo(-9, 6, -8, length * 0.75, 0, length);
    w.cubicTo(7, length * 0.7, 7, 6, 0, 0);
    p.setPen(pen(Outline, 1.0));
    p.setBrush(FeatherDark);
    p.drawPath(w);
    // Flight feathers.
    p.setPen(pen(Feather.lighter(118), 0.8));
    for (int i = 0; i < 3; ++i) {
        // The feathers sit at 45, 60 and 75 percent of the length, so they follow a longer wing.
        // Their start moves inward by 0.6 each time as the wing narrows.
        const double y = length * (0.45 + 0.15 * i);
        p.drawLine(QPointF(-3.5 + i * 0.6, y - 3), QPointF(0, y + 1.5));
    }
    p.restore();
}

// Ten corners, 36 degrees apart, alternate between the radius r and 0.45 r, which gives five
// points. The y axis runs down, so starting at -90 degrees puts the first point at the top.
void drawStar(QPainter &p, QPointF c, double r, QColor fill)
{
    QPolygonF s;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = (i % 2) ? r * 0.45 : r;
        s << c + QPointF(rr * std::cos(a), rr * std::sin(a));
    }
    // The outline is a share of the radius, so small stars are not swamped by it: 1.74 wide at r =
    // 14.5 but 0.38 at r = 3.2.
    p.setPen(pen(fill.darker(140), r * 0.12));
    p.setBrush(fill);
    p.drawPolygon(s);
}

// Paints from back to front: perch, tail, body, feet, wings, head, facial disc, face. Later parts
// hide the joins of earlier ones, so the order is part of the picture. The pose sets the wings and
// stars, and the face is chosen separately.
void drawOwl(QPainter &p, Pose pose, const Face &face = Face{})
{
    // The body's middle line. The face and its disc are placed from FaceOrigin instead, so
    // changing this value alone would pull the head away from the face.
    const double cx = 61;

    // Perch.
    p.setPen(pen(Outline, 1.0));
    p.setBrush(Branch);
    p.drawRoundedRect(QRectF(14, 101, 86, 7), 3.5, 3.5);
    p.setPen(pen(Branch.lighter(130), 0.8));
    p.drawLine(QPointF(22, 104), QPointF(36, 104));
    p.drawLine(QPointF(70, 105), QPointF(92, 105));

    // Tail below the body.
    QPolygonF tail;
    // The tail starts at 95, behind the body, whose lower edge is at 103, and it hangs in front of
    // the perch to 110.
    tail << QPointF(cx - 8, 95) << QPointF(cx + 8, 95) << QPointF(cx + 5, 110) << QPointF(cx - 5, 110);
    p.setPen(pen(Outline, 1.0));
    p.setBrush(FeatherDark);
    p.drawPolygon(tail);

    // Body and belly.
    p.setPen(pen(Outline, 1.2));
    p.setBrush(Feather);
    p.drawEllipse(QPointF(cx, 76), 25, 27);
    p.setPen(Qt::NoPen);
    p.setBrush(Belly);
    p.drawEllipse(QPointF(cx, 81), 15.5, 19);
    p.setPen(pen(Feather.lighter(105), 0.9));
    p.setBrush(Qt::NoBrush);
    for (int row = 0; row < 4; ++row) {
        const double y = 70 + row * 7.5;
        // Rows of two and three marks alternate. Centred on cx, two fall at -4.25 and 4.25 and
        // three at -8.5, 0 and 8.5, so each row sits in the gaps of its neighbours.
        const int n = row % 2 ? 3 : 2;
        for (int i = 0; i < n; ++i) {
            const double x = cx + (i - (n - 1) / 2.0) * 8.5;
            QPainterPath v;
            v.moveTo(x - 2.6, y);
            v.quadTo(x, y + 2.6, x + 2.6, y);
            p.drawPath(v);
        }
    }

    // Feet on the perch.
    p.setPen(pen(Talon.darker(130), 0.8));
    p.setBrush(Talon);
    // Each foot is three narrow toes, 2.6 apart. They come after the body and the perch so that
    // they lie over both.
    for (double fx : {cx - 9.0, cx + 9.0}) {
        for (int t = -1; t <= 1; ++t)
            p.drawEllipse(QPointF(fx + t * 2.6, 101.5), 1.5, 2.4);
    }

    // Wings: the picture's right wing stays folded except when cheering; the left one lifts
    // and points at the correction board, which lies to the owl's left on screen.
    const QPointF leftShoulder(cx - 19, 58), rightShoulder(cx + 19, 58);
    // The folded and lifted wings are painted before the head, which covers the shoulder points at
    // y = 58 because the head reaches down to 65.5.
    switch (pose) {
    case Pose::Rest:
        drawWing(p, leftShoulder, 12, true);
        drawWing(p, rightShoulder, 12, false);
        break;
    case Pose::Lift1:
        drawWing(p, leftShoulder, 40, true);
        drawWing(p, rightShoulder, 12, false);
        break;
    case Pose::Lift2:
        drawWing(p, leftShoulder, 68, true);
        drawWing(p, rightShoulder, 12, false);
        break;
    case Pose::Point:
        // The longer wing, turned just past level, puts its tip about 30 to the left of the
        // shoulder and 2.6 above it, near (12, 55).
        drawWing(p, leftShoulder, 95, true, 30);
        drawWing(p, rightShoulder, 12, false);
        break;
    case Pose::Cheer:
        // Wings thrown up beside the head; drawn after the head, below.
        drawStar(p, QPointF(18, 20), 6, QColor(255, 205, 40));
        drawStar(p, QPointF(96, 24), 3.6, QColor(255, 205, 40));
        drawStar(p, QPointF(9, 44), 3.2, QColor(120, 190, 255));
        break;
    }

    // Head with ear tufts.
    p.setPen(pen(Outline, 1.2));
    p.setBrush(Feather);
    for (int s : {-1, 1}) {
        QPolygonF tuft;
        // The two lower corners of each tuft lie inside the head's ellipse, so the head drawn next
        // hides the base and leaves the tip standing out.
        tuft << QPointF(cx + s * 22, 26) << QPointF(cx + s * 27, 9) << QPointF(cx + s * 12, 19);
        p.drawPolygon(tuft);
    }
    p.drawEllipse(QPointF(cx, 41), 30, 24.5);
    // These wings must follow the head so that they lie in front of it. At 150 degrees the left
    // tip is near (25, 40), beside the head.
    if (pose == Pose::Cheer) {
        drawWing(p, QPointF(cx - 22, 64), 150, true, 28);
        drawWing(p, QPointF(cx + 22, 64), 150, false, 28);
    }

    // Facial disc around the face canvas; the canvas rectangle lies wholly on its flat colour.
    p.setPen(pen(FeatherDark, 1.3));
    p.setBrush(Disc);
    // The middle is that of the face canvas. A canvas corner is 15.5 across and 12 down from it:
    // (15.5 / 24.5)² + (12 / 18)² is about 0.84, below 1, so the corner is inside. Enlarging the
    // canvas or shrinking the disc can break this.
    p.drawEllipse(QPointF(FaceOrigin.x() + 15.5, FaceOrigin.y() + 12), 24.5, 18);

    p.save();
    p.translate(FaceOrigin);
    drawFace(p, face);
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Icons, 32 x 32 unless said otherwise.

void pencil(QPainter &p)
{
    // The shift and turn are not undone, which does no harm because render gives each picture a
    // painter of its own.
    p.translate(16, 16);
    // Turned by -45 degrees, the +x end goes up and to the right, so the tip at 13.8 lands near
    // (25.8, 6.2).
    p.rotate(-45);
    // Body along the x axis from -14 (eraser) to +14 (point).
    p.setPen(pen(QColor(90, 60, 20), 0.8));
    p.setBrush(QColor(236, 138, 150));
    // The eraser reaches to -9 and the metal band starts at -10, so the band covers the eraser's
    // rounded inner end.
    p.drawRoundedRect(QRectF(-14, -3.6, 5, 7.2), 1.5, 1.5);
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(QRectF(-10, -3.6, 3, 7.2));
    p.setBrush(QColor(250, 196, 40));
    p.drawRect(QRectF(-7, -3.6, 14, 7.2));
    p.setPen(pen(QColor(210, 150, 20), 0.7));
    p.drawLine(QPointF(-7, -1.2), QPointF(7, -1.2));
    p.drawLine(QPointF(-7, 1.2), QPointF(7, 1.2));
    QPolygonF wood;
    wood << QPointF(7, -3.6) << QPointF(7, 3.6) << QPointF(13.5, 0);
    p.setPen(pen(QColor(90, 60, 20), 0.8));
    p.setBrush(QColor(236, 200, 150));
    p.drawPolygon(wood);
    QPolygonF lead;
    lead << QPointF(11.2, -1.2) << QPointF(11.2, 1.2) << QPointF(13.8, 0);
    p.setBrush(QColor(50, 50, 50));
    p.drawPolygon(lead);
}

void stopSign(QPainter &p)
{
    QPolygonF oct;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts the corners on either side of the axes, so the sign has
        // flat sides at the top, bottom, left and right instead of points.
        const double a = M_PI / 8 + i * M_PI / 4;
        oct << QPointF(16 + 14.5 * std::cos(a), 16 + 14.5 * std::sin(a));
    }
    p.setPen(pen(QColor(120, 0, 0), 1.0));
    p.setBrush(QColor(212, 28, 28));
    p.drawPolygon(oct);
    QPolygonF inner;
    for (int i = 0; i < 8; ++i) {
        const double a = M_PI / 8 + i * M_PI / 4;
        inner << QPointF(16 + 12.3 * std::cos(a), 16 + 12.3 * std::sin(a));
    }
    p.setPen(pen(OffWhite, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(OffWhite);
    p.drawRoundedRect(QRectF(8, 13.5, 16, 5), 1.5, 1.5);
}

// The fold has a fixed size of 5, so r must be larger than that both ways. The sheet's outline
// cuts off the top right corner, and the darker flap fills the inner half of that square.
void paperSheet(QPainter &p, QRectF r, QColor paper)
{
    p.setPen(pen(QColor(110, 110, 120), 0.9));
    p.setBrush(paper);
    QPolygonF sheet;
    const double fold = 5;
    sheet << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
          << r.bottomRight() << r.bottomLeft();
    p.drawPolygon(sheet);
    QPolygonF dog;
    dog << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
        << QPointF(r.right(), r.top() + fold);
    p.setBrush(paper.darker(112));
    p.drawPolygon(dog);
}

void testSheet(QPainter &p)
{
    paperSheet(p, QRectF(6, 3, 20, 26), OffWhite);
    p.setPen(pen(QColor(120, 150, 200), 1.0));
    // Four lines at y = 10, 14.5, 19 and 23.5. The first three get ticks at the same spacing and
    // the last gets the cross, so a change of spacing must be made in all three places.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(13, 10 + i * 4.5), QPointF(23, 10 + i * 4.5));
    p.setPen(pen(QColor(30, 140, 50), 1.6));
    for (int i = 0; i < 3; ++i) {
        const double y = 10 + i * 4.5;
        p.drawPolyline(QPolygonF{QPointF(8.5, y - 0.2), QPointF(9.8, y + 1.2), QPointF(11.8, y - 1.6)});
    }
    p.setPen(pen(QColor(200, 40, 40), 1.6));
    const double y = 23.5;
    p.drawLine(QPointF(8.6, y - 1.4), QPointF(11.4, y + 1.4));
    p.drawLine(QPointF(8.6, y + 1.4), QPointF(11.4, y - 1.4));
}

void pupil(QPainter &p)
{
    // Shoulders in a shirt, a round face, hair.
    QPainterPath shirt;
    shirt.moveTo(4, 31);
    shirt.cubicTo(4, 21, 10, 19, 16, 19);
    shirt.cubicTo(22, 19, 28, 21, 28, 31);
    shirt.closeSubpath();
    p.setPen(pen(QColor(20, 60, 120), 0.9));
    p.setBrush(QColor(60, 130, 220));
    p.drawPath(shirt);
    p.setPen(pen(QColor(150, 90, 60), 0.9));
    p.setBrush(QColor(248, 208, 170));
    // The face reaches down to 20 and the shirt begins at 19, so painting it after the shirt
    // closes the neck.
    p.drawEllipse(QPointF(16, 12), 7.5, 8);
    QPainterPath hair;
    hair.moveTo(8.4, 11);
    hair.cubicTo(8, 2, 24, 2, 23.6, 11);
    // The second curve comes back to the start below the first, which closes the hair and shapes
    // the fringe.
    hair.cubicTo(21, 7.5, 14, 6.5, 8.4, 11);
    p.setPen(pen(QColor(80, 40, 10), 0.8));
    p.setBrush(QColor(120, 66, 22));
    p.drawPath(hair);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPointF(13.3, 12.5), 0.95, 1.1);
    p.drawEllipse(QPointF(18.7, 12.5), 0.95, 1.1);
    p.setPen(pen(QColor(170, 60, 60), 0.9));
    p.setBrush(Qt::NoBrush);
    QPainterPath smile;
    smile.moveTo(13.2, 15.6);
    smile.quadTo(16, 18.2, 18.8, 15.6);
    p.drawPath(smile);
}

void star(QPainter &p)
{
    // The centre is at 17 rather than 16 because a five-pointed star reaches less far down than
    // up: its top is at 2.5 and its lower points at about 28.7, which leaves similar margins.
    drawStar(p, QPointF(16, 17), 14.5, QColor(255, 200, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 170));
    p.drawEllipse(QPointF(13, 13), 2.2, 1.6);
}

void logoff(QPainter &p)
{
    // A door standing open and an arrow leaving through it.
    p.setPen(pen(QColor(80, 50, 30), 1.0));
    p.setBrush(QColor(60, 40, 30));
    // The dark doorway goes down first; the open door then covers its left part, and the arrow
    // starts in the dark that remains.
    p.drawRect(QRectF(5, 3, 15, 26));
    QPolygonF door;
    door << QPointF(5, 3) << QPointF(14, 6) << QPointF(14, 31) << QPointF(5, 29);
    p.setBrush(QColor(176, 112, 60));
    p.drawPolygon(door);
    p.setBrush(QColor(240, 200, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(12, 18), 1.1, 1.1);
    p.setPen(pen(QColor(20, 120, 40), 3.0));
    // The shaft ends at 26, inside the arrowhead that starts at 24, so the head covers its round
    // cap.
    p.drawLine(QPointF(17, 17), QPointF(26, 17));
    QPolygonF head;
    head << QPointF(24, 11.5) << QPointF(30.5, 17) << QPointF(24, 22.5);
    p.setPen(pen(QColor(20, 120, 40), 1.0));
    p.setBrush(QColor(20, 120, 40));
    p.drawPolygon(head);
}

void book(QPainter &p)
{
    // A closed book, seen a little from the side.
    p.setPen(pen(QColor(90, 20, 20), 1.0));
    p.setBrush(OffWhite.darker(104));
    // The page block is offset to the right and down from the cover painted over it, so a strip 3
    // wide at the right and 2 high at the bottom shows as the pages.
    p.drawRoundedRect(QRectF(8, 6, 20, 23), 1.5, 1.5);
    p.setBrush(QColor(178, 40, 40));
    p.drawRoundedRect(QRectF(5, 3, 20, 24), 2, 2);
    p.setBrush(QColor(130, 24, 24));
    p.drawRect(QRectF(5, 3, 3.5, 24));
    p.setPen(pen(QColor(250, 210, 90), 1.0));
    p.drawLine(QPointF(11, 9), QPointF(21, 9));
    p.drawLine(QPointF(11, 12), QPointF(19, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 100, 200));
    QPolygonF ribbon;
    ribbon << QPointF(18, 27) << QPointF(21, 27) << QPointF(21, 31.5) << QPointF(19.5, 30)
           << QPointF(18, 31.5);
    p.drawPolygon(ribbon);
}

void schoolhouse(QPainter &p)
{
    p.setPen(pen(QColor(90, 20, 20), 0.9));
    // Bell tower.
    p.setBrush(QColor(200, 50, 40));
    // The tower reaches down to 12 and the main roof peaks at 9, so the roof drawn later hides the
    // tower's foot.
    p.drawRect(QRectF(13, 5, 6, 7));
    QPolygonF cap;
    cap << QPointF(12, 5.5) << QPointF(16, 1) << QPointF(20, 5.5);
    p.setBrush(QColor(90, 90, 100));
    p.drawPolygon(cap);
    p.setBrush(QColor(240, 190, 40));
    p.drawEllipse(QPointF(16, 8.5), 1.5, 1.5);
    // House and roof.
    p.setBrush(QColor(200, 50, 40));
    p.drawRect(QRectF(5, 15, 22, 15));
    QPolygonF roof;
    roof << QPointF(2, 16) << QPointF(16, 9) << QPointF(30, 16);
    p.setBrush(QColor(90, 90, 100));
    p.drawPolygon(roof);
    // Door and windows.
    p.setBrush(QColor(110, 64, 30));
    p.drawRect(QRectF(13.5, 21, 5, 9));
    p.setBrush(QColor(170, 215, 250));
    p.drawRect(QRectF(7, 19, 4.5, 4));
    p.drawRect(QRectF(20.5, 19, 4.5, 4));
    p.setPen(pen(QColor(80, 120, 60), 1.2));
    p.drawLine(QPointF(1, 30.5), QPointF(31, 30.5));
}

void unitFolder(QPainter &p)
{
    p.setPen(pen(QColor(150, 110, 30), 0.9));
    p.setBrush(QColor(222, 172, 70));
    QPolygonF back;
    back << QPointF(2, 7) << QPointF(12, 7) << QPointF(14, 10) << QPointF(30, 10) << QPointF(30, 28)
         << QPointF(2, 28);
    p.drawPolygon(back);
    // Papers peeking out.
    p.setPen(pen(QColor(140, 140, 150), 0.7));
    p.setBrush(OffWhite);
    // The folder's front, drawn afterwards, starts at 14, so the papers show between 9 and 14.
    p.drawRect(QRectF(6, 9, 20, 10));
    p.setPen(pen(QColor(120, 150, 200), 0.8));
    p.drawLine(QPointF(8, 12), QPointF(22, 12));
    p.drawLine(QPointF(8, 15), QPointF(20, 15));
    p.setPen(pen(QColor(150, 110, 30), 0.9));
    p.setBrush(QColor(246, 200, 96));
    QPolygonF front;
    front << QPointF(2, 14) << QPointF(30, 14) << QPointF(30, 28) << QPointF(2, 28);
    p.drawPolygon(front);
}

void hangman(QPainter &p)
{
    p.setPen(pen(QColor(100, 64, 30), 2.2));
    p.drawLine(QPointF(4, 30), QPointF(20, 30));
    p.drawLine(QPointF(8, 30), QPointF(8, 3));
    p.drawLine(QPointF(7, 3.5), QPointF(24, 3.5));
    p.drawLine(QPointF(8, 9), QPointF(13, 3.5));
    p.setPen(pen(QColor(140, 120, 90), 1.0));
    // The rope ends at 8, the top of the head (11 - 3), and the body below starts at 14, its
    // underside. Moving the head means moving both.
    p.drawLine(QPointF(22, 3.5), QPointF(22, 8));
    p.setPen(pen(QColor(40, 40, 60), 1.5));
    p.setBrush(QColor(250, 220, 120));
    p.drawEllipse(QPointF(22, 11), 3, 3);
    p.drawLine(QPointF(22, 14), QPointF(22, 22));
    p.drawLine(QPointF(22, 16), QPointF(18.5, 19.5));
    p.drawLine(QPointF(22, 16), QPointF(25.5, 19.5));
    p.drawLine(QPointF(22, 22), QPointF(19, 27));
    p.drawLine(QPointF(22, 22), QPointF(25, 27));
}

// main renders this one on a white background, so the finished icon is opaque right to its
// corners.
void certificate(QPainter &p)
{
    // Drawn on real white: this icon keeps its white pixels.
    p.setPen(pen(QColor(170, 140, 60), 1.0));
    p.setBrush(QColor(255, 252, 235));
    p.drawRect(QRectF(2, 4, 28, 20));
    p.setPen(pen(QColor(200, 170, 80), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 6, 24, 16));
    p.setPen(pen(QColor(120, 120, 130), 0.9));
    p.drawLine(QPointF(8, 10), QPointF(24, 10));
    p.drawLine(QPointF(8, 13.5), QPointF(20, 13.5));
    // Seal with ribbons.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 200));
    QPolygonF r1, r2;
    r1 << QPointF(21, 20) << QPointF(23.5, 20) << QPointF(22.5, 30.5) << QPointF(21, 28.5)
       << QPointF(19.5, 30);
    r2 << QPointF(23.5, 20) << QPointF(26, 20) << QPointF(27.5, 30) << QPointF(26, 28.5)
       << QPointF(24.5, 30.5);
    p.drawPolygon(r1);
    p.drawPolygon(r2);
    // Painted last so that the seal covers the upper ends of both ribbons.
    drawStar(p, QPointF(23.5, 19), 5.2, QColor(230, 170, 20));
}

// Drawn in a 16 x 16 space. The scale shrinks pen widths along with the shapes, which lets main
// reuse it at 0.65 in the combined text and sound icon.
void speaker(QPainter &p, double scale)
{
    p.save();
    p.scale(scale, scale);
    p.setPen(pen(QColor(30, 50, 90), 0.8));
    p.setBrush(QColor(60, 100, 180));
    QPolygonF s;
    s << QPointF(1.5, 6) << QPointF(4.5, 6) << QPointF(8.5, 2.5) << QPointF(8.5, 13.5) << QPointF(4.5, 10)
      << QPointF(1.5, 10);
    p.drawPolygon(s);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(60, 100, 180), 1.1));
    // drawArc counts in sixteenths of a degree, hence the factor 16. Each wave runs from 60
    // degrees below the horizontal to 60 above it, opening away from the cone.
    p.drawArc(QRectF(7.5, 5, 4, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(7.5, 2.5, 7, 11), -60 * 16, 120 * 16);
    p.restore();
}

void textLines(QPainter &p, QRectF r)
{
    p.setPen(pen(QColor(110, 110, 120), 0.7));
    p.setBrush(OffWhite);
    p.drawRect(r);
    p.setPen(pen(QColor(40, 40, 50), 1.0));
    // Quarters of the height give three evenly spaced lines inside the frame: 3.25 apart for a
    // height of 13. The third stops 4.5 short of the edge instead of 1.8, like the end of a
    // paragraph.
    const double step = r.height() / 4;
    for (int i = 1; i <= 3; ++i)
        p.drawLine(QPointF(r.left() + 1.8, r.top() + i * step),
                   QPointF(r.right() - (i == 3 ? 4.5 : 1.8), r.top() + i * step));
}

// ---------------------------------------------------------------------------------------------

void title(QPainter &p)
{
    // The gradient's length, the filled rectangle and the rule near the bottom are all written for
    // 504 x 97, the size main passes to render, and must change with it.
    QLinearGradient sky(0, 0, 0, 97);
    sky.setColorAt(0, QColor(226, 238, 255));
    sky.setColorAt(1, QColor(255, 255, 255));
    p.fillRect(QRectF(0, 0, 504, 97), sky);
    // The whole owl at the left, from the same drawing as the owl on the drill screen.
    p.save();
    p.translate(20, 3);
    // At 0.78 the 118-high owl canvas takes 92 units, so from y = 3 it ends at 95, just above the
    // rule at 96.
    p.scale(0.78, 0.78);
    drawOwl(p, Pose::Rest);
    p.restore();
    p.setPen(pen(QColor(150, 170, 210), 1.0));
    p.drawLine(QPointF(0, 96), QPointF(504, 96));

    // The text positions below are fixed numbers. If this font is not installed Qt substitutes
    // another, and the words may then be wider or narrower than the space left for them.
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(50);
    p.setFont(f);
    // The nearly clear copy, shifted by 2 each way, is drawn first so that it lies under the title
    // as a shadow. The points given to drawText are the left end of the baseline.
    p.setPen(QColor(30, 60, 140, 60));
    p.drawText(QPointF(124 + 2, 58 + 2), "Quorvel");
    p.setPen(QColor(20, 50, 130));
    p.drawText(QPointF(124, 58), "Quorvel");
    QFont g("DejaVu Sans");
    g.setPixelSize(17);
    p.setFont(g);
    p.setPen(QColor(90, 60, 30));
    p.drawText(QPointF(127, 83), "Spelling practice with a friendly owl");
    // A few letter tiles along the right.
    const char *letters = "ABC";
    for (int i = 0; i < 3; ++i) {
        // The tiles start at x = 384, 422 and 460, with the middle one 10 lower; the last ends at
        // 492, inside the width of 504.
        QRectF tile(384 + i * 38, 26 + (i % 2) * 10, 32, 32);
        p.setPen(pen(QColor(120, 80, 30), 1.0));
        p.setBrush(QColor(250, 222, 150));
        p.drawRoundedRect(tile, 4, 4);
        QFont t("DejaVu Sans");
        t.setBold(true);
        t.setPixelSize(20);
        p.setFont(t);
        p.setPen(QColor(120, 60, 20));
        p.drawText(tile, Qt::AlignCenter, QString(QChar(letters[i])));
    }
}

void appIcon(QPainter &p)
{
    QLinearGradient bg(0, 0, 0, 256);
    bg.setColorAt(0, QColor(120, 180, 250));
    bg.setColorAt(1, QColor(40, 90, 190));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    p.save();
    // Puts the owl's point (61, 62) at the icon's centre (128, 128). The shift must come before
    // the scaling, as its numbers are in icon units and already include the factor 2.05.
    p.translate(128 - 61 * 2.05, 128 - 62 * 2.05);
    p.scale(2.05, 2.05);
    drawOwl(p, Pose::Rest);
    p.restore();
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt needs the application object before text can be drawn. It also takes its own options out
    // of argc and argv, so the check below counts what is left for this program.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: drawpictures OUTDIR [HELP_IMAGES_DIR]\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);

    const Pose poses[] = {Pose::Rest, Pose::Lift1, Pose::Lift2, Pose::Point, Pose::Cheer};
    // The array's order fixes the file names: Rest becomes owlbody1 and Cheer owlbody5. Each body
    // carries the default resting face.
    for (int i = 0; i < 5; ++i)
        save(render(100, 118, [&](QPainter &p) { drawOwl(p, poses[i]); }),
             QString("owlbody%1.png").arg(i + 1));

    // Face frames: the face fills the top-left 31 x 24 of a 100 x 100 picture; the rest is clear.
    struct Frame {
        // The number in the file name. It is stored because the numbers are not continuous: the
        // list goes from 8 to 11.
        int n;
        Face face;
    };
    const Frame frames[] = {
        {1, {Eyes::Open, 0, false}},       {2, {Eyes::Open, 1.4, false}},     {3, {Eyes::Open, 2.8, false}},
        {4, {Eyes::Open, 4.2, false}},     {5, {Eyes::Open, 3.4, false}},     {6, {Eyes::Open, 2.0, false}},
        {7, {Eyes::HalfShut, 1.0, false}}, {8, {Eyes::Squeezed, 4.0, false}}, {11, {Eyes::Happy, 1.6, true}},
        {12, {Eyes::Happy, 3.0, true}},    {13, {Eyes::Happy, 4.3, true}},    {14, {Eyes::Happy, 3.4, true}},
        {15, {Eyes::Happy, 2.0, true}},
    };
    // The lambda may hold f by reference because render calls it before returning.
    for (const Frame &f : frames)
        save(render(100, 100, [&](QPainter &p) { drawFace(p, f.face); }), QString("owlface%1.png").arg(f.n));

    save(render(32, 32, pencil), "Pencil.png");
    save(render(32, 32, stopSign), "Stoppict.png");
    save(render(32, 32, testSheet), "Testpic.png");
    save(render(32, 32, pupil), "Pupilpic.png");
    save(render(32, 32, star), "Star.png");
    save(render(32, 32, logoff), "logoffpict.png");
    save(render(32, 32, book), "Book.png");
    save(render(32, 32, schoolhouse), "Schoolhouse.png");
    save(render(32, 32, unitFolder), "unitpict.png");
    save(render(32, 32, hangman), "Hangman.png");
    save(render(32, 32, certificate, Qt::white), "cericn.png");
    save(render(16, 16, [](QPainter &p) { speaker(p, 1.0); }), "snd.png");
    save(render(16, 16, [](QPainter &p) { textLines(p, QRectF(2, 1.5, 12, 13)); }), "txt.png");
    save(render(16, 16,
                [](QPainter &p) {
                    textLines(p, QRectF(0.8, 0.8, 9.5, 10.5));
                    p.translate(5.5, 5.5);
                    // At 0.65 the speaker's 16 units shrink to 10.4, so from 5.5 it ends at 15.9,
                    // inside the icon. It comes after the text so that it lies over the sheet's
                    // corner.
                    speaker(p, 0.65);
                }),
         "txtsnd.png");
    // Large pictures use smaller factors: the title is drawn at 1512 x 291 and the application
    // icon below at 512 x 512.
    save(render(504, 97, title, Qt::white, 3), "QVTitle.png");
    save(render(256, 256, appIcon, Qt::transparent, 2), "quorvel.png");

    // The help page shows the owl as it looks while it talks and cheers.
    if (argc > 2) {
        // The pictures above are already written, so from here save can be pointed at the second
        // folder.
        outDir = QString::fromLocal8Bit(argv[2]);
        save(render(100, 118,
                    [](QPainter &p) {
                        drawOwl(p, Pose::Point, Face{Eyes::Open, 3.0, false});
                    }),
             "owl-pointing.png");
        save(render(100, 118,
                    [](QPainter &p) {
                        drawOwl(p, Pose::Cheer, Face{Eyes::Happy, 4.3, true});
                    }),
             "owl-cheering.png");
    }
    return 0;
}
