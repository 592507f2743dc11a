// Makes the desktop icon from the About picture: scales it to a square of the
// given size (one of the sizes icon themes keep) and saves it as PNG.
// Usage: tamris_make_icon <picture> <size> <icon.png>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <picture> <size> <icon.png>\n", argv[0]);
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    const int size = std::atoi(argv[2]);
    if (picture.isNull() || size <= 0) {
        std::fprintf(stderr, "cannot make an icon of %s at size %s\n", argv[1], argv[2]);
        return 1;
    }
    // Centred on a clear square, in case the picture is not square itself.
    const QImage scaled = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    return icon.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
