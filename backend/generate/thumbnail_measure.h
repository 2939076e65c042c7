#pragma once

#include <QJsonObject>
#include <QString>

class QImage;

// What a thumbnail's pixels show, and the prediction written from it: the same picture always
// gives the same figures.
namespace thumbnail_measure {

struct Measures {
    // The standard deviation of luminance over its range, 0 to 1.
    double contrast = 0;
    // The colourfulness of the picture (the opponent-colour spread), 0 for grey.
    double colourfulness = 0;
    // The share of pixels on a sharp luminance step, as the strokes of large text make.
    double textEdges = 0;
    // Mean red minus mean blue, over 255: above zero for a warm picture.
    double warmth = 0;
    // The third (0 left, 1 centre, 2 right) holding most of the sharp detail.
    int focusThird = 1;
};

// Measures a picture, scaled down first so that a large one costs no more than a small one.
Measures measure(const QImage &image);

// The answer of the prediction: "predicted_ctr", "contrast_score", "emotion_detected",
// "visual_hierarchy", "text_readability", "actionable_critique" and "feedback".
QJsonObject predict(const Measures &measures, const QString &title);

// The pictures behind the sample links, painted on first use; empty for an unknown name.
QImage sample(const QString &name);

} // namespace thumbnail_measure
