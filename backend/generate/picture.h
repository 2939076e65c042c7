#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;

namespace backend {

struct ServerContext;

namespace picture {

// The family the pictures' words are written in: one the machine has.
QString textFamily();

// The image as PNG bytes.
QByteArray pngOf(const QImage &image);

// The frame size of an aspect ratio such as "9:16" at a given width ("16:9" when unknown).
QSize frameFor(const QString &aspectRatio, int width);

// An abstract PNG picture drawn only from its prompt: the same prompt gives the same picture.
// No text is drawn, so it needs no font database (the server runs without a GUI).
QByteArray paint(const QString &prompt, QSize size);

// Paints and stores a picture in the uploads folder; gives its public link.
QString store(ServerContext &context, const QString &prompt, QSize size);
// The same from the folder and the server's origin alone, for work off the request thread.
QString store(const QString &uploadsDir, const QString &baseUrl, const QString &prompt, QSize size);

// A picture an answer waits for.
struct Order {
    QString prompt{};
    QSize size{};
};
// Paints and stores each picture; gives their links in order. Touches no server object.
QStringList storeAll(const QString &uploadsDir, const QString &baseUrl, const QList<Order> &orders);

// One carousel slide: its words on the brand's colours ("#RRGGBB" texts, the first the
// background; none gives a neutral pair).
struct Slide {
    QString heading{};
    QString text{};
    int number = 1;
    int count = 1;
    QStringList colors{};
};
// A PNG of the slide, its text wrapped and shrunk to fit, in a colour that reads on the
// background.
QByteArray paintSlide(const Slide &slide, QSize size);
// Paints and stores each slide; gives their links in order. Touches no server object.
QStringList storeSlides(const QString &uploadsDir, const QString &baseUrl, const QList<Slide> &slides, QSize size);

} // namespace picture

} // namespace backend
