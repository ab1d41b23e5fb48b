// Pictures for the scanner's tests, drawn on the spot: a printed Russian word on a
// plain background, a plain colour and noise.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

namespace scan_pictures {

// The word in black on white, large and centred.
inline QImage printedWord(const QString &word, QSize size = {640, 320}, int pixelSize = 72)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, word);
    return image;
}

inline QImage plain(const QColor &color, QSize size = {400, 300})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Small squares of random colours (the same for the same seed), coarse enough to
// come through JPEG compression as colours rather than grey.
inline QImage noise(QSize size = {400, 300}, quint32 seed = 7, int cell = 10)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < size.height(); y += cell)
        for (int x = 0; x < size.width(); x += cell)
            painter.fillRect(x, y, cell, cell, QColor::fromRgb(0xff000000u | (random.generate() & 0xffffffu)));
    return image;
}

inline QByteArray encode(const QImage &image, const char *format = "JPEG", int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

} // namespace scan_pictures
