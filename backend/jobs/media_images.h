#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The image tools' own pixel work, done locally and deterministically: each function takes
// encoded image bytes and gives a PNG. None needs a GUI or a font.
namespace backend::media_images {

// The canvas that holds the whole source at the target ratio ("16:9"), grown on one axis only;
// an invalid ratio gives the source's own size.
QSize extendedCanvas(QSize source, const QString &aspectRatio);

// Extends the canvas to the ratio and fills the new area from the picture's own edges (mirrored
// edge bands fading into a blurred wash of the whole picture); the source stays untouched in the
// middle. Raises std::runtime_error when the bytes are not an image.
QByteArray outpaint(const QByteArray &source, const QString &aspectRatio);

// The background's colour: the most common colour along the picture's border.
QColor borderColour(const QImage &image);

// Cuts the subject out: everything joined to the border in the border's colour becomes
// transparent, with a soft edge. Raises std::runtime_error when the bytes are not an image or
// when no background joined to the border could be told apart from the subject.
QByteArray cutOut(const QByteArray &source);

// The picture re-imagined from a prompt: a painted picture of the prompt blended in at the
// given strength, graded in the style preset's look, at most `longestSide` wide or high.
QByteArray reimagine(const QByteArray &source, const QString &prompt, const QString &stylePreset,
                     double strength, int longestSide);

// A picture painted from the prompt at the frame's size and graded in the style's look; the same
// prompt, style and seed give the same picture.
QByteArray generate(const QString &prompt, const QString &stylePreset, const QString &seedText, QSize frame);

// The frame of an aspect ratio whose longest side is `longestSide`.
QSize frameOf(const QString &aspectRatio, int longestSide);

// Applies a style preset's colour grading to the image in place ("none" and unknown ids keep it).
void grade(QImage &image, const QString &stylePreset);

} // namespace backend::media_images
