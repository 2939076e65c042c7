#include "generate/picture.h"

#include "routes/multipart_form.h"
#include "server_context.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace backend::picture {

namespace {

constexpr int minSide = 16;
constexpr int maxSide = 2048;

// A stream of bytes derived from the prompt; each picture reads its shapes from it.
class Seed {
public:
    explicit Seed(const QString &prompt)
        : _bytes(QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Sha256))
    {
    }
    int next(int bound)
    {
        const auto byte = static_cast<unsigned char>(_bytes.at(_index % _bytes.size()));
        ++_index;
        return bound > 0 ? byte % bound : 0;
    }

private:
    QByteArray _bytes;
    int _index = 0;
};

QColor hueColor(Seed &seed, int saturation, int value, int alpha = 255)
{
    return QColor::fromHsv(seed.next(360), saturation, value, alpha);
}

} // namespace

QSize frameFor(const QString &aspectRatio, int width)
{
    const auto parts = aspectRatio.split(u':');
    double ratio = 16.0 / 9.0;
    if (parts.size() == 2) {
        const double w = parts[0].toDouble();
        const double h = parts[1].toDouble();
        if (w > 0 && h > 0)
            ratio = w / h;
    }
    const int height = qBound(minSide, static_cast<int>(width / ratio), maxSide);
    return {qBound(minSide, width, maxSide), height};
}

QByteArray paint(const QString &prompt, QSize size)
{
    size = size.boundedTo({maxSide, maxSide}).expandedTo({minSide, minSide});
    Seed seed(prompt);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0, hueColor(seed, 160, 90));
    background.setColorAt(1, hueColor(seed, 200, 40));
    painter.fillRect(image.rect(), background);

    // Soft light spots, then a few translucent shapes.
    for (int i = 0; i < 3; ++i) {
        const QPointF centre(seed.next(size.width()), seed.next(size.height()));
        const double radius = (0.25 + seed.next(50) / 100.0) * size.width();
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, hueColor(seed, 180, 255, 150));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius, radius);
    }
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(hueColor(seed, 120, 230, 70));
        const QRectF box(seed.next(size.width()), seed.next(size.height()),
                         size.width() * (0.1 + seed.next(30) / 100.0), size.height() * (0.1 + seed.next(30) / 100.0));
        if (seed.next(2) == 0)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, 12, 12);
    }
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString store(ServerContext &context, const QString &prompt, QSize size)
{
    return store(context.uploadsDir, context.baseUrl, prompt, size);
}

QString store(const QString &uploadsDir, const QString &baseUrl, const QString &prompt, QSize size)
{
    FormPart part;
    part.name = u"image"_s;
    part.contentType = "image/png";
    part.data = paint(prompt, size);
    return uploads::storeImage(part, uploadsDir, baseUrl);
}

QStringList storeAll(const QString &uploadsDir, const QString &baseUrl, const QList<Order> &orders)
{
    QStringList links;
    for (const auto &order : orders)
        links.append(store(uploadsDir, baseUrl, order.prompt, order.size));
    return links;
}

} // namespace backend::picture
