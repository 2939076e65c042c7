/*
 * Registers the native plugins with the engine and checks that they can be reached by name and by
 * interface type, then uses several of them as the app would. The fixture's tests share the one
 * engine instance, which is reset around each of them. File choosing runs through real Qt file
 * dialogs, answered by a timer armed before the dialog opens. The tests for FirebaseCorePlugin and
 * ConnectivityPlugin build the plugin directly and need no engine.
 */
#include "host/plugins/connectivity_plugin.h"
#include "host/plugins/deep_links_plugin.h"
#include "host/plugins/file_selector_plugin.h"
#include "host/plugins/firebase_core_plugin.h"
#include "host/plugins/gallery_saver_plugin.h"
#include "host/plugins/identity_plugin.h"
#include "host/plugins/native_plugins.h"
#include "host/plugins/secure_storage_plugin.h"
#include "host/plugins/speech_recognition_plugin.h"
#include "host/plugins/url_launcher_plugin.h"

#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/identity_client.h"
#include "support/task_runner.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::runTask;

namespace {

// The engine is a single instance for the whole process. It is reset before registering, so
// nothing left by an earlier test mixes in, and again afterwards, so these plugins do not reach
// the next one.
class NativePlugins : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Engine::instance().reset();
        RegisterNativePlugins(engine::Engine::instance());
    }
    void TearDown() override { engine::Engine::instance().reset(); }

    // Returns the facility as its base type; the tests narrow it with qobject_cast, which gives
    // null for the wrong class.
    static engine::Facility *facilityOf(const QString &name)
    {
        return engine::Engine::instance().registrarForPlugin(name).facility();
    }
};

// The lists are compared whole, so a change of order fails as much as a missing name. A new plugin
// has to be added here at its place in the sequence.
TEST_F(NativePlugins, RegistersTheNineInTheirFixedOrder)
{
    const QStringList expected{u"deep_links"_s,     u"connectivity"_s,   u"file_selector"_s,
                               u"identity"_s,       u"firebase_core"_s,  u"secure_storage"_s,
                               u"gallery_saver"_s,  u"speech_recognition"_s, u"url_launcher"_s};
    EXPECT_EQ(engine::Engine::instance().pluginNames(), expected);
    EXPECT_EQ(nativePluginNames(), expected);
}

// Catches two plugins registered under each other's names, which a lookup by type would not
// notice.
TEST_F(NativePlugins, EachNamePublishesItsOwnFacility)
{
    EXPECT_TRUE(qobject_cast<DeepLinksPlugin *>(facilityOf(u"deep_links"_s)));
    EXPECT_TRUE(qobject_cast<ConnectivityPlugin *>(facilityOf(u"connectivity"_s)));
    EXPECT_TRUE(qobject_cast<FileSelectorPlugin *>(facilityOf(u"file_selector"_s)));
    EXPECT_TRUE(qobject_cast<IdentityPlugin *>(facilityOf(u"identity"_s)));
    EXPECT_TRUE(qobject_cast<FirebaseCorePlugin *>(facilityOf(u"firebase_core"_s)));
    EXPECT_TRUE(qobject_cast<SecureStoragePlugin *>(facilityOf(u"secure_storage"_s)));
    EXPECT_TRUE(qobject_cast<GallerySaverPlugin *>(facilityOf(u"gallery_saver"_s)));
    EXPECT_TRUE(qobject_cast<SpeechRecognitionPlugin *>(facilityOf(u"speech_recognition"_s)));
    EXPECT_TRUE(qobject_cast<UrlLauncherPlugin *>(facilityOf(u"url_launcher"_s)));
}

// The app asks for engine interfaces, not plugin classes, so this fails if a plugin is registered
// but cannot be found through its interface.
TEST_F(NativePlugins, TheAppFindsEveryFacilityByType)
{
    EXPECT_NO_THROW(engine::facility<engine::DeepLinks>());
    EXPECT_NO_THROW(engine::facility<engine::ConnectivityMonitor>());
    EXPECT_NO_THROW(engine::facility<engine::FileSelector>());
    EXPECT_NO_THROW(engine::facility<engine::IdentityClient>());
    EXPECT_NO_THROW(engine::facility<engine::FirebaseCore>());
    EXPECT_NO_THROW(engine::facility<engine::SecureStorage>());
    EXPECT_NO_THROW(engine::facility<engine::GallerySaver>());
    EXPECT_NO_THROW(engine::facility<engine::SpeechRecognizer>());
    EXPECT_NO_THROW(engine::facility<engine::UrlLauncher>());
}

// Answers the next file dialog that opens, as a person would.
void answerNextFileDialog(std::function<void(QFileDialog *)> act)
{
    // The caller is about to wait inside runTask for the dialog to end, so the answer must be
    // armed first. The timer looks every 10 ms until a dialog shows. It is on the heap because it
    // outlives this function, and act is captured by value for the same reason.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            // A dialog that has been closed but not yet deleted is still a top-level widget, so
            // hidden ones are passed over.
            if (dialog && !dialog->isHidden()) {
                // Stopped before act runs, so that no further tick can answer a second time while
                // the dialog closes. One call answers one dialog; the next dialog needs a new
                // call.
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start();
}

TEST_F(NativePlugins, FilesAreChosenInTheFileDialog)
{
    // The file must really exist, since it is picked in a dialog for opening.
    QTemporaryDir folder;
    const QString logo = folder.filePath(u"logo.png"_s);
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    auto &files = engine::facility<engine::FileSelector>();

    QStringList filters;
    QString title;
    QStringList labels;
    // Capturing by reference is sound because runTask below does not return until the dialog has
    // been answered, while these locals are still alive.
    answerNextFileDialog([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        for (const auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                                 QFileDialog::Accept, QFileDialog::Reject})
            labels << dialog->labelText(label);
        dialog->selectFile(logo);
        // QFileDialog makes done() protected, so it is called through QDialog, where it is public.
        // Being virtual, it still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    const std::optional<QString> chosen = runTask(
        files.openFile(u"Choose a logo"_s, {{u"Images"_s, {u"png"_s, u"jpg"_s}}, {u"Any"_s, {u"webp"_s}}}));
    ASSERT_TRUE(chosen.has_value());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link and be spelled in two ways.
    EXPECT_EQ(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(logo).canonicalFilePath());
    EXPECT_EQ(title, u"Choose a logo"_s);
    // A label and its bare extensions become one filter: "Images" with png and jpg turns into
    // "Images (*.png *.jpg)".
    EXPECT_EQ(filters, (QStringList{u"Images (*.png *.jpg)"_s, u"Any (*.webp)"_s}));
    // The studio draws "&" as typed, so the dialog's labels carry no mnemonic marks.
    EXPECT_EQ(labels, (QStringList{u"Look in:"_s, u"File name:"_s, u"Files of type:"_s, u"Open"_s, u"Cancel"_s}));

    // Cancelling must give an empty optional, not an empty path.
    answerNextFileDialog([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(runTask(files.openFile(u"Open"_s, {})).has_value()) << "cancelled";

    // plan.txt does not exist yet, so the save dialog has to accept a new name.
    answerNextFileDialog([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectFile(folder.filePath(u"plan.txt"_s));
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    const auto saved = runTask(files.saveFile(u"Save"_s, u"plan.txt"_s, {}));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QFileInfo(*saved).fileName(), u"plan.txt"_s);

    // The dialog is only moved into the folder and nothing is selected, so the check asks for a
    // directory without comparing the path.
    answerNextFileDialog([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(folder.path());
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    const auto picked = runTask(files.selectFolder(u"Folder"_s));
    ASSERT_TRUE(picked.has_value());
    EXPECT_TRUE(QFileInfo(*picked).isDir()) << picked->toStdString();
}

TEST_F(NativePlugins, FacilitiesNotBuiltYetAnswerNotAvailable)
{
    auto &speech = engine::facility<engine::SpeechRecognizer>();
    EXPECT_FALSE(runTask(speech.initialize()));
    EXPECT_FALSE(speech.isAvailable());
    // The spy has to be connected before startListening. No event loop runs between that call and
    // the count, so the error must have been emitted by the time the call returns.
    QSignalSpy errors(&speech, &engine::SpeechRecognizer::errorOccurred);
    speech.startListening(u"en_US"_s);
    EXPECT_EQ(errors.count(), 1);

    EXPECT_FALSE(engine::facility<engine::DeepLinks>().initialLink().has_value());
}

TEST_F(NativePlugins, IdentityStartsSignedOut)
{
    EXPECT_FALSE(engine::facility<engine::IdentityClient>().currentUser().has_value());
}

// The second call must finish without raising and change nothing, so both fields still come from
// the first.
TEST(FirebaseCorePlugin, KeepsTheOptionsItWasFirstInitialisedWith)
{
    FirebaseCorePlugin core;
    EXPECT_FALSE(core.isInitialized());
    runTask(core.initializeApp({u"key-1"_s, u"project-1"_s}));
    runTask(core.initializeApp({u"key-2"_s, u"project-2"_s}));
    EXPECT_TRUE(core.isInitialized());
    EXPECT_EQ(core.options().apiKey, u"key-1"_s);
    EXPECT_EQ(core.options().projectId, u"project-1"_s);
}

TEST(ConnectivityPlugin, OnlyADisconnectionIsOffline)
{
    using R = ConnectivityPlugin::Reachability;
    // Unknown counts as online, so a system that cannot tell its reachability is not treated as
    // cut off.
    EXPECT_TRUE(ConnectivityPlugin::isOnlineFor(R::Unknown));
    EXPECT_FALSE(ConnectivityPlugin::isOnlineFor(R::Disconnected));
    EXPECT_TRUE(ConnectivityPlugin::isOnlineFor(R::Local));
    EXPECT_TRUE(ConnectivityPlugin::isOnlineFor(R::Site));
    EXPECT_TRUE(ConnectivityPlugin::isOnlineFor(R::Online));
}

// After the spy is attached the states are Disconnected, Disconnected, Unknown. The first emits
// false, the repeat emits nothing and Unknown emits true, which makes two signals.
TEST(ConnectivityPlugin, ReportsEachFlipOnce)
{
    ConnectivityPlugin connectivity;
    // Fixes the starting state before the spy exists, so a change made by this call is not
    // counted.
    connectivity.applyReachability(ConnectivityPlugin::Reachability::Online);
    ASSERT_TRUE(connectivity.isOnline());
    QSignalSpy changes(&connectivity, &engine::ConnectivityMonitor::onlineChanged);

    connectivity.applyReachability(ConnectivityPlugin::Reachability::Disconnected);
    connectivity.applyReachability(ConnectivityPlugin::Reachability::Disconnected);
    EXPECT_FALSE(connectivity.isOnline());
    connectivity.applyReachability(ConnectivityPlugin::Reachability::Unknown);
    EXPECT_TRUE(connectivity.isOnline());

    ASSERT_EQ(changes.count(), 2);
    // The first index picks the signal in order of arrival, the second its argument.
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(changes.at(1).at(0).toBool());
}

} // namespace
