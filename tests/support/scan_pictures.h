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

// Every pixel of a random colour (the same for the same seed).
inline QImage noise(QSize size = {400, 300}, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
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
