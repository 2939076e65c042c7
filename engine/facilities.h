#pragma once

// The native facilities other than identity, one interface each. The host registers one
// implementation of every one; tests register fakes.

#include "engine/engine.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace engine {

// Keeps small secrets (the device session id, refresh tokens) in the system's credential store.
class SecureStorage : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Whether the machine has a network connection; online until told otherwise.
class ConnectivityMonitor : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual bool isOnline() const = 0;
Q_SIGNALS:
    void onlineChanged(bool online);
};

// Opens links in the system browser and files in their default application.
class UrlLauncher : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual bool canLaunch(const QUrl &url) const = 0;
    virtual bool launch(const QUrl &url) = 0;
};

// Initialises the identity service's app from the build settings.
struct FirebaseOptions {
    QString apiKey;
    QString projectId;
};

class FirebaseCore : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual QCoro::Task<> initializeApp(FirebaseOptions options) = 0;
    virtual bool isInitialized() const = 0;
    virtual FirebaseOptions options() const = 0;
};

// Incoming deep links; the app's own code does not listen to them.
class DeepLinks : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual std::optional<QUrl> initialLink() const = 0;
Q_SIGNALS:
    void linkReceived(const QUrl &url);
};

// Open, save and folder dialogs.
struct FileFilter {
    QString label;
    QStringList extensions;        // without dots
};

class FileSelector : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QList<FileFilter> filters) = 0;
    virtual QCoro::Task<QStringList> openFiles(QString title, QList<FileFilter> filters) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QList<FileFilter> filters) = 0;
    virtual QCoro::Task<std::optional<QString>> selectFolder(QString title) = 0;
};

// Saves generated images and videos where the user keeps pictures.
class GallerySaver : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) = 0;
    virtual QCoro::Task<QString> saveVideo(QString sourcePath, QString fileName) = 0;
};

// Dictation from the microphone.
class SpeechRecognizer : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;
    virtual QCoro::Task<bool> initialize() = 0;
    virtual bool isAvailable() const = 0;
    virtual void startListening(QString localeId) = 0;
    virtual void stopListening() = 0;
Q_SIGNALS:
    void resultReceived(const QString &words, bool isFinal);
    // The microphone's level while listening, decibel-like (may be negative).
    void soundLevelChanged(double level);
    void statusChanged(const QString &status);
    void errorOccurred(const QString &message);
};

} // namespace engine
