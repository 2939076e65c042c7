/*
 * Implements the fakes that tests of the app use in place of native facilities. A call usually
 * leaves a trace in a public field and then answers from another field that the test filled in,
 * without touching the system. Changes of connectivity and speech status are also announced
 * through the signals the app listens to. installFakeFacilities creates the fakes, hands them to
 * an engine and returns plain pointers so that a test can reach them.
 */
#include "fake_facilities.h"

using namespace Qt::StringLiterals;

namespace testing_support {

QCoro::Task<std::optional<QString>> FakeSecureStorage::read(QString key)
{
    // Counted before the failure is raised, here and in write and remove, so failed attempts are
    // included. The exception leaves a coroutine, so the caller meets it when awaiting the task.
    ++reads;
    if (failWith)
        std::rethrow_exception(failWith);
    const auto found = values.constFind(key);
    // A missing key gives no value, which differs from a key stored with an empty string.
    if (found == values.cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> FakeSecureStorage::write(QString key, QString value)
{
    ++writes;
    if (failWith)
        std::rethrow_exception(failWith);
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakeSecureStorage::remove(QString key)
{
    ++removes;
    if (failWith)
        std::rethrow_exception(failWith);
    values.remove(key);
    co_return;
}

void FakeConnectivityMonitor::setOnline(bool online)
{
    if (online == _online)
        return;
    // Stored before the signal, so a slot that asks isOnline gets the new state.
    _online = online;
    Q_EMIT onlineChanged(online);
}

bool FakeUrlLauncher::canLaunch(const QUrl &url) const
{
    // The emptiness test comes first because calling an empty std::function throws.
    return !accepts || accepts(url);
}

bool FakeUrlLauncher::launch(const QUrl &url)
{
    if (!canLaunch(url))
        return false;
    launched << url;
    return true;
}

QCoro::Task<> FakeFirebaseCore::initializeApp(engine::FirebaseOptions options)
{
    ++initializeCalls;
    lastOptions = std::move(options);
    co_return;
}

QCoro::Task<std::optional<QString>> FakeFileSelector::openFile(QString title, QList<engine::FileFilter> filters)
{
    requests << Request{u"open"_s, title, {}, filters};
    // Answers with a copy, so the same answer serves the next dialog too; the other dialogs do
    // likewise.
    co_return std::optional<QString>(openAnswer);
}

QCoro::Task<QStringList> FakeFileSelector::openFiles(QString title, QList<engine::FileFilter> filters)
{
    requests << Request{u"openFiles"_s, title, {}, filters};
    co_return QStringList(openFilesAnswer);
}

QCoro::Task<std::optional<QString>> FakeFileSelector::saveFile(QString title, QString suggestedName,
                                                               QList<engine::FileFilter> filters)
{
    requests << Request{u"save"_s, title, suggestedName, filters};
    co_return std::optional<QString>(saveAnswer);
}

QCoro::Task<std::optional<QString>> FakeFileSelector::selectFolder(QString title)
{
    requests << Request{u"folder"_s, title, {}, {}};
    co_return std::optional<QString>(folderAnswer);
}

QCoro::Task<QString> FakeGallerySaver::saveImage(QByteArray bytes, QString fileName)
{
    // Raised before anything is recorded, so a failed save leaves no entry in the list.
    if (failWith)
        std::rethrow_exception(failWith);
    savedImages.append({fileName, bytes});
    // With the default folder, "a.png" gives "/fake/Pictures/a.png".
    co_return QString(folder + u'/' + fileName);
}

QCoro::Task<QString> FakeGallerySaver::saveVideo(QString sourcePath, QString fileName)
{
    if (failWith)
        std::rethrow_exception(failWith);
    savedVideos.append({fileName, sourcePath});
    co_return QString(folder + u'/' + fileName);
}

QCoro::Task<bool> FakeSpeechRecognizer::initialize()
{
    co_return available;
}

void FakeSpeechRecognizer::startListening(QString localeId)
{
    lastLocale = localeId;
    listening = true;
    Q_EMIT statusChanged(u"listening"_s);
}

void FakeSpeechRecognizer::stopListening()
{
    // Stopping twice announces the status only once.
    if (!listening)
        return;
    listening = false;
    Q_EMIT statusChanged(u"notListening"_s);
}

namespace {

template<typename Fake>
Fake *install(engine::Engine &engine, const char *name)
{
    auto fake = std::make_unique<Fake>();
    // Taken before the move below, which leaves the unique_ptr empty. The pointer is good for as
    // long as the engine keeps the fake.
    Fake *raw = fake.get();
    engine.registrarForPlugin(QString::fromLatin1(name)).publish(std::move(fake));
    return raw;
}

} // namespace

FakeFacilities installFakeFacilities(engine::Engine &engine)
{
    // The host's names and order, less identity.
    FakeFacilities fakes;
    fakes.deepLinks = install<FakeDeepLinks>(engine, "deep_links");
    fakes.connectivity = install<FakeConnectivityMonitor>(engine, "connectivity");
    fakes.fileSelector = install<FakeFileSelector>(engine, "file_selector");
    fakes.firebaseCore = install<FakeFirebaseCore>(engine, "firebase_core");
    fakes.secureStorage = install<FakeSecureStorage>(engine, "secure_storage");
    fakes.gallerySaver = install<FakeGallerySaver>(engine, "gallery_saver");
    fakes.speechRecognizer = install<FakeSpeechRecognizer>(engine, "speech_recognition");
    fakes.urlLauncher = install<FakeUrlLauncher>(engine, "url_launcher");
    return fakes;
}

} // namespace testing_support
