#include "speech_recognition_plugin.h"

using namespace Qt::StringLiterals;

QCoro::Task<bool> SpeechRecognitionPlugin::initialize()
{
    co_return false;
}

bool SpeechRecognitionPlugin::isAvailable() const
{
    return false;
}

void SpeechRecognitionPlugin::startListening(QString)
{
    Q_EMIT errorOccurred(u"Speech recognition is not available"_s);
}

void SpeechRecognitionPlugin::stopListening()
{
}
