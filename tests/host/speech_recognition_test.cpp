#include "host/plugins/speech_decoder.h"
#include "host/plugins/speech_recognition_plugin.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Speech recorded by espeak-ng, as a WAV file's bytes.
QByteArray spoken(const QString &text)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(u"speech.wav"_s);
    QProcess espeak;
    // A slow male voice: the one pocketsphinx's English model follows best.
    espeak.start(u"espeak-ng"_s, {u"-v"_s, u"en-us+m3"_s, u"-s"_s, u"110"_s, u"-w"_s, path, text});
    EXPECT_TRUE(espeak.waitForFinished(20000)) << "espeak-ng (scripts/setup-deps installs it)";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QStringList wordsOf(const QString &text)
{
    return text.toLower().split(u' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(SpeechDecoder, RecognisesRecordedEnglishSpeech)
{
    ASSERT_TRUE(SpeechDecoder::modelInstalled()) << "pocketsphinx-en-us (scripts/setup-deps installs it)";
    SpeechDecoder decoder;
    const auto words = decoder.recognizeWav(spoken(u"hello world this is a test"_s));
    ASSERT_TRUE(words.has_value());
    const QStringList heard = wordsOf(*words);
    EXPECT_TRUE(heard.contains(u"hello"_s)) << words->toStdString();
    EXPECT_TRUE(heard.contains(u"world"_s)) << words->toStdString();
    EXPECT_FALSE(decoder.recognizeWav("RIFF....WAVEnot really").has_value());
}

TEST(SpeechRecognitionPlugin, StreamsWordsAndRefusesOtherLanguages)
{
    SpeechRecognitionPlugin plugin;
    QSignalSpy results(&plugin, &engine::SpeechRecognizer::resultReceived);
    QSignalSpy errors(&plugin, &engine::SpeechRecognizer::errorOccurred);
    QSignalSpy statuses(&plugin, &engine::SpeechRecognizer::statusChanged);
    QSignalSpy levels(&plugin, &engine::SpeechRecognizer::soundLevelChanged);

    EXPECT_FALSE(plugin.beginWithoutMicrophone(u"fr_FR"_s));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.first().first().toString().contains(u"fr_FR"_s));

    ASSERT_TRUE(plugin.beginWithoutMicrophone(u"en_US"_s));
    const QByteArray wav = spoken(u"hello world this is a test"_s);
    // The PCM after the 44-byte header, in chunks as a microphone delivers it.
    const QByteArray pcm = wav.mid(44);
    for (qsizetype at = 0; at < pcm.size(); at += 4410)
        plugin.feedPcm(pcm.mid(at, 4410), 22050);
    EXPECT_GT(levels.count(), 0);
    plugin.stopListening();
    EXPECT_FALSE(plugin.isListening());
    ASSERT_EQ(results.count(), 1);
    EXPECT_TRUE(results.first().at(1).toBool());
    const QStringList heard = wordsOf(results.first().at(0).toString());
    EXPECT_TRUE(heard.contains(u"hello"_s)) << results.first().at(0).toString().toStdString();
    EXPECT_TRUE(heard.contains(u"world"_s)) << results.first().at(0).toString().toStdString();
    ASSERT_GE(statuses.count(), 2);
    EXPECT_EQ(statuses.last().first().toString(), u"notListening"_s);
}

// The microphone is reached through the app's media module: the host must find it beside the
// engine library, whatever the executable's own folder is (here the test's).
TEST(SpeechRecognitionPlugin, FindsTheMicrophoneThroughTheMediaModule)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            warnings.append(text);
    });
    {
        SpeechRecognitionPlugin plugin;
        QSignalSpy errors(&plugin, &engine::SpeechRecognizer::errorOccurred);
        plugin.startListening(u"en_US"_s);
        // A machine without a microphone says so; one with a microphone listens.
        EXPECT_TRUE(plugin.isListening() || errors.count() == 1);
        plugin.stopListening();
    }
    qInstallMessageHandler(previous);
    for (const QString &warning : warnings)
        EXPECT_FALSE(warning.contains(u"media module"_s)) << warning.toStdString();
}
