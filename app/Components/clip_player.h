#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The preview player of one clip: a video through the media stack, or a still picture held on
// screen while a clock runs. Positions are media positions in milliseconds.
class ClipPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts loading; ends in ready() or failed(), each at most once.
    virtual void initialise() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual qint64 position() const = 0;
    virtual bool isPlaying() const = 0;
    // The picture, a new widget owned by the parent given.
    virtual QWidget *createView(QWidget *parent) = 0;

    // Builds the player for a link or local path; tests put their own in.
    using Factory = std::function<ClipPlayer *(const QString &link, QObject *parent)>;
    static Factory &factory();
    static ClipPlayer *create(const QString &link, QObject *parent);

signals:
    // The media's length in seconds; 0 when a still has none of its own.
    void ready(double lengthSeconds);
    void failed();
    void positionChanged(qint64 positionMs);
    void playingChanged(bool playing);
    // Played through to its end; play() then starts it again from the beginning.
    void ended();
};
