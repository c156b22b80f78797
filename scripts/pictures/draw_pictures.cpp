// Draws the wizard's two side pictures: icons/hello.png (welcome) and icons/installer.png
// (finished). Run through scripts/draw-pictures.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// The shapes below are placed with plain numbers that fit this size, such as the bands' right edge
// at 180 and the text areas' width of 180. A change here has to be carried through them by hand.
const QSize PICTURE_SIZE(180, 368);
const QColor DEEP_BLUE(0x0d, 0x2c, 0x54);
const QColor MID_BLUE(0x1d, 0x5f, 0xa3);
const QColor LIGHT_BLUE(0x3f, 0x9b, 0xe0);
const QColor ACCENT(0xf5, 0xa6, 0x23);

// Fills the whole picture, so it has to run before the mark, the package and the wordmark, which
// it would otherwise cover.
void paint_background(QPainter& painter) {
    const QRectF area(QPointF(0, 0), PICTURE_SIZE);
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, DEEP_BLUE);
    sky.setColorAt(0.55, MID_BLUE);
    sky.setColorAt(1.0, LIGHT_BLUE);
    painter.fillRect(area, sky);

    // Soft light bands across the picture.
    painter.setPen(Qt::NoPen);
    for (int band = 0; band < 4; ++band) {
        QPainterPath path;
        // The bands start at 150, 220, 290 and 360 on the left edge; the last one runs partly off
        // the bottom, which is at 368.
        const double y = 150 + band * 70;
        path.moveTo(0, y);
        path.cubicTo(60, y - 40, 120, y + 30, 180, y - 20);
        path.lineTo(180, y + 14);
        // The lower edge runs back from right to left. It makes the band 34 pixels thick on the
        // right (y - 20 to y + 14) and 26 on the left.
        path.cubicTo(120, y + 54, 60, y - 16, 0, y + 26);
        path.closeSubpath();
        // Opacity grows downwards: 14, 18, 22 and 26 out of 255.
        painter.setBrush(QColor(255, 255, 255, 14 + band * 4));
        painter.drawPath(path);
    }
    // The gradient reaches full transparency at radius 120, the radius of the ellipse painted with
    // it, so the glow shows no rim.
    QRadialGradient glow(QPointF(90, 110), 120);
    glow.setColorAt(0.0, QColor(255, 255, 255, 60));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(90, 110), 120, 120);
}

void paint_wordmark(QPainter& painter) {
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
    title.setLetterSpacing(QFont::PercentageSpacing, 110);
    painter.setFont(title);
    painter.drawText(QRectF(0, 262, 180, 40), Qt::AlignCenter, QStringLiteral("QOR"));
    QFont subtitle(QStringLiteral("DejaVu Sans"), 9);
    subtitle.setLetterSpacing(QFont::PercentageSpacing, 115);
    painter.setFont(subtitle);
    painter.setPen(QColor(255, 255, 255, 210));
    painter.drawText(QRectF(0, 300, 180, 20), Qt::AlignCenter, QStringLiteral("Quorvane Tesk"));
}

// The product's mark: a ring with a tail, as a "Q".
void paint_mark(QPainter& painter, QPointF centre, double radius) {
    painter.setBrush(Qt::NoBrush);
    // Widths and offsets are fractions of the radius, so the mark scales as a whole. At radius 44
    // this faint ring is about 18.5 wide, and the white arc over it about 11.4.
    painter.setPen(QPen(QColor(255, 255, 255, 60), radius * 0.42, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Qt::white, radius * 0.26, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The arc runs
    // from 40 to 330 degrees, which leaves a gap of 70 degrees on the right.
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 40 * 16,
                    290 * 16);
    painter.setPen(QPen(ACCENT, radius * 0.26, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(radius * 0.35, radius * 0.35),
                     centre + QPointF(radius * 1.05, radius * 1.05));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ACCENT);
    // The offsets 0.62 and 0.78 lie 0.996 of a radius from the centre, so the dot sits on the
    // ring, just past the arc's start.
    painter.drawEllipse(centre + QPointF(radius * 0.62, -radius * 0.78), radius * 0.14, radius * 0.14);
}

// A package box with its lid open and a check badge: the product has arrived.
void paint_package(QPainter& painter, QPointF centre) {
    // Here w and h are half the width and half the height of the box's diamond-shaped opening, and
    // depth is the height of its sides. Around (90, 120) the opening's front corner is at (90,
    // 144) and the box's lowest point at (90, 186).
    const double w = 46, h = 24, depth = 42;
    const QPointF top = centre + QPointF(0, -h);
    const QPointF left = centre + QPointF(-w, 0), right = centre + QPointF(w, 0),
                  front = centre + QPointF(0, h);
    const QPointF down(0, depth);
    painter.setPen(QPen(QColor(0x5a, 0x3a, 0x12), 1.5));
    painter.setBrush(QColor(0xd8, 0x9a, 0x4e));
    painter.drawPolygon(QPolygonF({left, front, front + down, left + down}));
    painter.setBrush(QColor(0xc0, 0x82, 0x38));
    painter.drawPolygon(QPolygonF({front, right, right + down, front + down}));
    painter.setBrush(QColor(0x6e, 0x47, 0x18));
    painter.drawPolygon(QPolygonF({left, top, right, front}));
    painter.setBrush(QColor(0xe8, 0xb0, 0x68));
    // The flaps reach over part of the opening, so they are painted after it.
    painter.drawPolygon(QPolygonF({left, front, front + QPointF(-24, -30), left + QPointF(-24, -30)}));
    painter.drawPolygon(QPolygonF({front, right, right + QPointF(24, -30), front + QPointF(24, -30)}));

    const QPointF badge = centre + QPointF(34, 44);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(0x2e, 0xa0, 0x4f));
    painter.drawEllipse(badge, 19, 19);
    painter.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(
        QPolygonF({badge + QPointF(-9, 0), badge + QPointF(-2, 7), badge + QPointF(10, -7)}));
}

bool save(const QImage& picture, const char* path) {
    if (picture.save(QString::fromLocal8Bit(path), "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
}

QImage new_picture() {
    // A new QImage holds undefined pixels until it is filled.
    QImage picture(PICTURE_SIZE, QImage::Format_RGB32);
    picture.fill(Qt::black);
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    // Text can only be drawn on an image while a QGuiApplication exists. It also takes Qt's own
    // options out of argc, so the count below sees the remaining arguments.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_pictures HELLO_PNG INSTALLER_PNG\n");
        return 2;
    }
    QImage hello = new_picture();
    {
        // The block ends the painter before the picture is saved.
        QPainter painter(&hello);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_background(painter);
        paint_mark(painter, QPointF(86, 130), 44);
        paint_wordmark(painter);
    }
    QImage installer = new_picture();
    {
        QPainter painter(&installer);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_background(painter);
        paint_package(painter, QPointF(90, 120));
        paint_wordmark(painter);
    }
    // If the first picture cannot be written, the second is not tried and the status is 1; wrong
    // usage gives 2.
    return save(hello, argv[1]) && save(installer, argv[2]) ? 0 : 1;
}
