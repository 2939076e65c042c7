#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// One studio per user: the first start listens on a local socket; a later start hands its
// arguments to it and ends. The socket lives in the user's runtime folder and its name carries
// the home folder, so studios started with a home of their own (tests, walks) never meet.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user's studio.
    static QString socketPath();

    // Sends the arguments to a studio already running; false when none answers.
    static bool handOff(const QStringList &arguments, int timeoutMs = kHandOffTimeoutMs);

    // Starts listening, replacing the socket a studio that crashed left behind; false when
    // another studio got there first.
    bool listen();

    static constexpr int kHandOffTimeoutMs = 2000;

Q_SIGNALS:
    // Arguments of a later start; raise the window and open what they name.
    void argumentsReceived(const QStringList &arguments);

private:
    class Peer;
    void receive();

    int _listening = -1;
    QString _path;
    QSocketNotifier *_notifier = nullptr;   // a child
};
