/*
 * Speaks text through a speech engine and keeps one channel's voice, rate, pitch and volume
 * between calls. Construction reads the engine's voices into lists that share their numbering;
 * SetVoice looks a name up there and opens a channel, and Say passes the text on with that
 * channel's settings. A handle of 0 in myChannel means no channel is open: Say then uses default
 * settings, and the calls that read or change a channel return badChannelErr.
 */
#include "speech/speechchannel.h"

#include "platform/ticks.h"
#include "shell/module1.h"

#include <QtEndian>
#include <cmath>

namespace
{
// The service's answer for a voice it cannot describe.
constexpr int kVoiceNotFound = -244;
// The fixed level SetVolume gives a channel (16.16).
constexpr qint32 kChannelVolume = 32000;
// Full volume, 1.0 in 16.16 fixed point.
constexpr qint32 kFullVolume = 0x10000;
constexpr int kStringLimit = 255;
// A description holds the name as a length byte at this offset with its UTF-8 bytes after it, so a
// name of 63 bytes fills offsets 17 to 79.
constexpr int kNameOffset = 16;
constexpr int kNameMaxBytes = 63;

// Starts at 1, because 0 stands for no channel. One counter serves all SpeechChannel objects.
int nextChannelHandle()
{
    static int handle = 0;
    return ++handle;
}

// The first limit characters of text, never splitting a surrogate pair.
QString firstCharacters(const QString &text, int limit)
{
    // A surrogate pair counts once but moves i by two, so a limit of 255 can return up to 510
    // UTF-16 units.
    int count = 0;
    qsizetype i = 0;
    while (i < text.size() && count < limit) {
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        ++count;
    }
    return text.left(i);
}
} // namespace

SpeechChannel::SpeechChannel(SpeechEngine *engine) : m_engine(engine ? engine : SpeechEngine::instance())
{
    kVoiceDescriptionLength = 362;
    kImmediate = 0;
    kEndOfWord = 1;
    kEndOfSentence = 2;
    openErr = -23;
    paramErr = -50;
    badChannelErr = -205;
    noErr = 0;
    paused = false;
    // Slot 0 of each list is a filler: voices are numbered from 1, and the engine's voice 0 sits
    // in slot 1.
    voiceDescriptions = {QByteArray()};
    voiceNames = QStringList(1);
    voiceSpecifications = {QByteArray()};
    myChannel = 0;
    myName.clear();
    // Runs after the constants are set, as describe sizes its record by kVoiceDescriptionLength.
    // Specifications come first because the descriptions are built from them.
    if (SpeechAvailable()) {
        GetVoiceSpecifications();
        GetVoiceDescriptions();
    }
}

SpeechChannel::~SpeechChannel()
{
    if (myChannel != 0)
        DiscardChannel();
}

bool SpeechChannel::SpeechAvailable()
{
    return m_engine && m_engine->isAvailable();
}

int SpeechChannel::NumVoices(int &count)
{
    if (!SpeechAvailable())
        return openErr;
    count = qint16(m_engine->voiceCount());
    return noErr;
}

void SpeechChannel::GetVoiceSpecifications()
{
    if (!SpeechAvailable())
        return;
    int count = 0;
    if (NumVoices(count) != noErr)
        return;
    voiceSpecifications = {QByteArray()};
    for (int i = 1; i <= count; ++i) {
        // Each voice is named by its index in the engine's list, stored big-endian.
        QByteArray spec(8, '\0');
        // Slot 3 holds index 2 as the bytes 00 00 00 02, with four zero bytes after them.
        qToBigEndian<qint32>(i - 1, spec.data());
        voiceSpecifications.append(spec);
    }
}

// Slot 0 asks for the default voice, a higher slot for the voice whose index its specification
// stores. The description is written only on success, so the caller's array is untouched after a
// failure.
int SpeechChannel::describe(int specIndex, QByteArray *description)
{
    QString name;
    if (specIndex > 0) {
        const qint32 voice = qFromBigEndian<qint32>(voiceSpecifications.at(specIndex).constData());
        if (!m_engine->voiceName(voice, &name))
            return kVoiceNotFound;
    } else {
        name = m_engine->defaultVoiceName();
        if (name.isEmpty())
            return kVoiceNotFound;
    }
    QByteArray record(kVoiceDescriptionLength, '\0');
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > kNameMaxBytes) {
        // Cut on a character boundary.
        int cut = kNameMaxBytes;
        // The byte at cut is the first one dropped; while it is a continuation byte, its character
        // began earlier. A two-byte character at bytes 62 and 63 moves cut from 63 to 62 and is
        // dropped whole.
        while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    record[kNameOffset] = char(bytes.size());
    std::copy(bytes.cbegin(), bytes.cend(), record.begin() + kNameOffset + 1);
    *description = record;
    return noErr;
}

QString SpeechChannel::nameInDescription(const QByteArray &description)
{
    if (description.size() <= kNameOffset)
        return {};
    const int length = quint8(description.at(kNameOffset));
    return QString::fromUtf8(description.mid(kNameOffset + 1, length));
}

void SpeechChannel::GetVoiceDescriptions()
{
    const int n = ubound(voiceSpecifications);
    if (n <= 0)
        return;
    redim(voiceDescriptions, n);
    redim(voiceNames, n);
    voiceDescriptions[0] = QByteArray();
    voiceNames[0].clear();
    for (int i = 1; i <= n; ++i) {
        voiceDescriptions[i] = QByteArray();
        voiceNames[i].clear();
        QByteArray description;
        // A voice that cannot be described keeps its slot, with an empty name and record, so the
        // voices after it keep their numbers.
        if (describe(i, &description) == 0) {
            voiceDescriptions[i] = description;
            voiceNames[i] = nameInDescription(description);
        }
    }
}

QString SpeechChannel::LongToString(int value)
{
    QByteArray code("????");
    // All four placeholder characters are overwritten: 0x41424344 gives "ABCD".
    qToBigEndian<qint32>(value, code.data());
    return QString::fromLatin1(code);
}

int SpeechChannel::StringToLong(const QString &code)
{
    // Longer codes are cut to four characters and shorter ones padded with zero bytes: "AB" gives
    // 0x41420000.
    QByteArray bytes = code.toLatin1().left(4);
    while (bytes.size() < 4)
        bytes.append('\0');
    return qFromBigEndian<qint32>(bytes.constData());
}

int SpeechChannel::MakeNewChannel(const QString &name)
{
    if (name.isEmpty())
        return paramErr;
    for (int i = 1; i <= ubound(voiceNames); ++i) {
        // A voice without a description cannot be opened. Where two voices share a name, the first
        // is taken.
        if (voiceNames.at(i) == name && i <= ubound(voiceDescriptions) &&
            !voiceDescriptions.at(i).isEmpty()) {
            myChannel = nextChannelHandle();
            m_channelVoice = name;
            // Rate and pitch are kept in 16.16 fixed point: 180 is stored as 11796480.
            m_rate = SpeechSettings().rate * 65536;
            m_pitch = SpeechSettings().pitch * 65536;
            m_volume = kFullVolume;
            return noErr;
        }
    }
    return paramErr;
}

int SpeechChannel::MakeNewDefaultChannel()
{
    myChannel = nextChannelHandle();
    m_channelVoice.clear();
    m_rate = SpeechSettings().rate * 65536;
    m_pitch = SpeechSettings().pitch * 65536;
    m_volume = kFullVolume;
    return noErr;
}

// Changes this object's state alone; the engine is not called, so ending speech is left to Stop.
int SpeechChannel::DiscardChannel()
{
    if (myChannel == 0)
        return badChannelErr;
    myChannel = 0;
    m_channelVoice.clear();
    return noErr;
}

int SpeechChannel::SetVoice(const QString &name)
{
    if (!SpeechAvailable())
        return openErr;
    // The old channel goes before the new name is looked up, so an unknown name leaves no channel
    // open, just as an empty one does.
    if (myChannel != 0) {
        const int status = DiscardChannel();
        if (status != noErr)
            return status;
    }
    if (name.isEmpty()) {
        myChannel = 0;
        myName.clear();
        return noErr;
    }
    const int status = MakeNewChannel(name);
    if (status == noErr) {
        myName = name;
        return noErr;
    }
    myName.clear();
    return status;
}

QString SpeechChannel::Name()
{
    if (myChannel == 0)
        return DefaultVoice();
    return myName;
}

QString SpeechChannel::DefaultVoice()
{
    if (!SpeechAvailable())
        return {};
    QByteArray description;
    if (describe(0, &description) != noErr)
        return {};
    return nameInDescription(description);
}

QString SpeechChannel::GetVoiceList()
{
    if (!SpeechAvailable() || ubound(voiceNames) < 1)
        return {};
    // Slot 0 is skipped. A voice that could not be described shows as an empty entry between
    // colons.
    return voiceNames.mid(1).join(QLatin1Char(':'));
}

int SpeechChannel::SetVolume()
{
    if (myChannel == 0)
        return badChannelErr;
    m_volume = kChannelVolume;
    return noErr;
}

SpeechSettings SpeechChannel::channelSettings() const
{
    SpeechSettings settings;
    settings.voice = m_channelVoice;
    settings.rate = m_rate >> 16;
    settings.pitch = m_pitch >> 16;
    // SetVolume's 32000 comes out as 49 percent (48.8 rounded), kFullVolume as 100.
    settings.volume = int(std::lround(double(m_volume) / kFullVolume * 100.0));
    return settings;
}

void SpeechChannel::Say(const QString &text, bool, bool)
{
    Module1::spk = true;
    Module1::idlecount = Ticks() + ((Module1::test || Module1::InPlay) ? 1200 : 4000);
    // Lowers an open channel from full volume to the fixed level before its settings are read
    // below. Without a channel the error it returns is ignored.
    SetVolume();

    QString sentence = text;
    if (sentence.contains(QLatin1String("$name"), Qt::CaseInsensitive)) {
        // The voice's first name, less a trailing comma: "Fred, deep" gives "Fred".
        QString first = Name().section(QLatin1Char(' '), 0, 0);
        if (first.endsWith(QLatin1Char(',')))
            first.chop(1);
        sentence.replace(QLatin1String("$name"), first, Qt::CaseInsensitive);
    }
    // Applies only when the whole text is that one letter, in either case; "yes" is left alone.
    if (sentence.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0)
        sentence = QStringLiteral("why");

    if (!m_engine)
        return;
    if (myChannel != 0) {
        m_engine->say(sentence, channelSettings());
    } else {
        // Only text spoken without a channel is cut to kStringLimit characters.
        m_engine->say(firstCharacters(sentence, kStringLimit), SpeechSettings());
    }
}

void SpeechChannel::Stop()
{
    if (m_engine)
        m_engine->stop();
}

int SpeechChannel::NumSpeaking()
{
    return (m_engine && m_engine->isBusy()) ? 1 : 0;
}

int SpeechChannel::NumSpeakingSystemWide()
{
    return NumSpeaking();
}

int SpeechChannel::GetRate(int &rate)
{
    // Cleared before the check, so a failed call leaves 0 rather than the caller's old value.
    rate = 0;
    if (myChannel == 0)
        return badChannelErr;
    rate = m_rate >> 16;
    return noErr;
}

int SpeechChannel::GetPitch(int &pitch)
{
    pitch = 0;
    if (myChannel == 0)
        return badChannelErr;
    pitch = m_pitch >> 16;
    return noErr;
}

int SpeechChannel::SetRate(int rate)
{
    if (myChannel == 0)
        return badChannelErr;
    // The low 16 bits are read as a signed number: 70000 becomes 4464, and 40000 becomes -25536.
    // The product always fits 32 bits.
    m_rate = qint32(qint16(rate & 0xFFFF)) * 65536;
    return noErr;
}

int SpeechChannel::SetPitch(int pitch)
{
    if (myChannel == 0)
        return badChannelErr;
    m_pitch = qint32(qint16(pitch & 0xFFFF)) * 65536;
    return noErr;
}
