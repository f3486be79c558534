#pragma once
// The program's one door to speech synthesis: lists the voices, keeps one channel open on
// the chosen voice, speaks sentences in the background and tells whether speech goes on.
// Held in Module1::sc. Status results: noErr (0) or one of the error codes below.
#include <QByteArray>
#include <QString>
#include <QVector>

#include "platform/speechengine.h"

class SpeechChannel
{
public:
    // engine: the speech service; nullptr means SpeechEngine::instance().
    explicit SpeechChannel(SpeechEngine *engine = nullptr);
    ~SpeechChannel();
    SpeechChannel(const SpeechChannel &) = delete;
    SpeechChannel &operator=(const SpeechChannel &) = delete;

    // The two flags have no effect; every caller may pass true.
    void Say(const QString &text, bool flag1 = true, bool flag2 = true);
    int SetVoice(const QString &name);
    int GetRate(int &rate);
    int GetPitch(int &pitch);
    int SetRate(int rate);
    int SetPitch(int pitch);
    void Stop();
    int NumSpeaking();
    int NumSpeakingSystemWide();
    QString GetVoiceList();
    bool SpeechAvailable();
    QString Name();
    QString DefaultVoice();
    int SetVolume();

    SpeechEngine *engine() const { return m_engine; }

protected:
    void GetVoiceSpecifications();
    void GetVoiceDescriptions();
    QString LongToString(int value);
    int MakeNewChannel(const QString &name);
    int NumVoices(int &count);
    int StringToLong(const QString &code);
    int MakeNewDefaultChannel();
    int DiscardChannel();

    int myChannel = 0;
    QVector<QByteArray> voiceDescriptions;
    QStringList voiceNames;
    QVector<QByteArray> voiceSpecifications;
    int kVoiceDescriptionLength = 362;
    bool paused = false;
    int kImmediate = 0;
    int kEndOfWord = 1;
    int kEndOfSentence = 2;
    int badChannelErr = -205;
    int openErr = -23;
    int paramErr = -50;
    int noErr = 0;
    QString myName;

private:
    // The service's side of the channel: its voice and 16.16 settings.
    int describe(int specIndex, QByteArray *description);
    static QString nameInDescription(const QByteArray &description);
    SpeechSettings channelSettings() const;

    SpeechEngine *m_engine = nullptr;
    QString m_channelVoice;
    qint32 m_rate = 0;   // 16.16
    qint32 m_pitch = 0;  // 16.16
    qint32 m_volume = 0; // 16.16, 0x10000 is full volume
};
