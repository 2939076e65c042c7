#pragma once

// Fakes of the native facilities other than identity, for tests of the app. Each keeps what
// it was asked in plain fields that a test reads and sets.

#include "engine/facilities.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>

namespace testing_support {

// Secrets in a map; a test can make the next operations fail.
class FakeSecureStorage final : public engine::SecureStorage {
    Q_OBJECT
public:
    using engine::SecureStorage::SecureStorage;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> values;
    std::exception_ptr failWith;     // raised by every operation while set
    int reads = 0;
    int writes = 0;
    int removes = 0;
};

class FakeConnectivityMonitor final : public engine::ConnectivityMonitor {
    Q_OBJECT
public:
    using engine::ConnectivityMonitor::ConnectivityMonitor;
    bool isOnline() const override { return _online; }
    // Changes the flag and emits onlineChanged when it flips.
    void setOnline(bool online);

private:
    bool _online = true;
};

// Records launches instead of opening anything; accepts every URL unless told otherwise.
class FakeUrlLauncher final : public engine::UrlLauncher {
    Q_OBJECT
public:
    using engine::UrlLauncher::UrlLauncher;
    bool canLaunch(const QUrl &url) const override;
    bool launch(const QUrl &url) override;

    QList<QUrl> launched;
    std::function<bool(const QUrl &)> accepts;   // empty: every URL is accepted
};

class FakeFirebaseCore final : public engine::FirebaseCore {
    Q_OBJECT
public:
    using engine::FirebaseCore::FirebaseCore;
    QCoro::Task<> initializeApp(engine::FirebaseOptions options) override;
    bool isInitialized() const override { return initializeCalls > 0; }
    engine::FirebaseOptions options() const override { return lastOptions; }

    int initializeCalls = 0;
    engine::FirebaseOptions lastOptions;
};

class FakeDeepLinks final : public engine::DeepLinks {
    Q_OBJECT
public:
    using engine::DeepLinks::DeepLinks;
    std::optional<QUrl> initialLink() const override { return initial; }
    void deliver(const QUrl &url) { Q_EMIT linkReceived(url); }

    std::optional<QUrl> initial;
};

// Answers dialogs from what the test put in; records each request.
class FakeFileSelector final : public engine::FileSelector {
    Q_OBJECT
public:
    using engine::FileSelector::FileSelector;
    QCoro::Task<std::optional<QString>> openFile(QString title, QList<engine::FileFilter> filters) override;
    QCoro::Task<QStringList> openFiles(QString title, QList<engine::FileFilter> filters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                 QList<engine::FileFilter> filters) override;
    QCoro::Task<std::optional<QString>> selectFolder(QString title) override;

    std::optional<QString> openAnswer;       // openFile; none: the user cancelled
    QStringList openFilesAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QString> folderAnswer;

    struct Request {
        QString kind;                        // "open", "openFiles", "save", "folder"
        QString title;
        QString suggestedName;
        QList<engine::FileFilter> filters;
    };
    QList<Request> requests;
};

// Records saves and answers with the path the file would have had.
class FakeGallerySaver final : public engine::GallerySaver {
    Q_OBJECT
public:
    using engine::GallerySaver::GallerySaver;
    QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) override;
    QCoro::Task<QString> saveVideo(QString sourcePath, QString fileName) override;

    QString folder = QStringLiteral("/fake/Pictures");
    QList<QPair<QString, QByteArray>> savedImages;   // file name, bytes
    QList<QPair<QString, QString>> savedVideos;      // file name, source path
    std::exception_ptr failWith;
};

// A recogniser the test drives: it says what was heard through hear().
class FakeSpeechRecognizer final : public engine::SpeechRecognizer {
    Q_OBJECT
public:
    using engine::SpeechRecognizer::SpeechRecognizer;
    QCoro::Task<bool> initialize() override;
    bool isAvailable() const override { return available; }
    void startListening(QString localeId) override;
    void stopListening() override;

    void hear(const QString &words, bool isFinal) { Q_EMIT resultReceived(words, isFinal); }

    bool available = true;
    bool listening = false;
    QString lastLocale;
};

// The fakes registered with the engine under the host's plugin names; the engine owns them.
struct FakeFacilities {
    FakeDeepLinks *deepLinks = nullptr;
    FakeConnectivityMonitor *connectivity = nullptr;
    FakeFileSelector *fileSelector = nullptr;
    FakeFirebaseCore *firebaseCore = nullptr;
    FakeSecureStorage *secureStorage = nullptr;
    FakeGallerySaver *gallerySaver = nullptr;
    FakeSpeechRecognizer *speechRecognizer = nullptr;
    FakeUrlLauncher *urlLauncher = nullptr;
};
// Registers one fake of every facility but identity (see fake_identity_client.h).
FakeFacilities installFakeFacilities(engine::Engine &engine = engine::Engine::instance());

} // namespace testing_support
