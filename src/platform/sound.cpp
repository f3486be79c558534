/*
 * Keeps one decoded recording and plays it through an AudioOutput of its own. load() fills the
 * data, Play() hands the output a copy with the gain applied, and the output's signals come out as
 * started and stopped. The stored gain is read only in Play(), so a change is heard from the next
 * Play() on.
 */
#include "platform/sound.h"

#include "platform/audiooutput.h"
#include "platform/soundfile.h"

#include <algorithm>

struct Sound::Impl {
    SoundData data;
    double gain = 1.0;
    AudioOutput output;
};

Sound::Sound(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    connect(&d->output, &AudioOutput::started, this, &Sound::started);
    connect(&d->output, &AudioOutput::finished, this, &Sound::stopped);
}

Sound::~Sound()
{
    // The output's own signals must not reach a half-destroyed Sound.
    d->output.disconnect(this);
    d->output.stop();
}

bool Sound::load(const QString &path)
{
    Stop();
    // Read into a local first; a failure then empties the sound instead of keeping the old
    // recording.
    SoundData data;
    if (path.isEmpty() || !SoundFile::read(path, &data) || data.isNull()) {
        d->data = SoundData();
        return false;
    }
    d->data = std::move(data);
    return true;
}

bool Sound::isNull() const
{
    return d->data.isNull();
}

double Sound::durationSeconds() const
{
    return d->data.durationSeconds();
}

void Sound::setGain(double gain)
{
    d->gain = std::max(0.0, gain);
}

double Sound::gain() const
{
    return d->gain;
}

void Sound::Play()
{
    if (isNull())
        return;
    // Raised no further than the loudest sample allows: a loud recording plays unclipped.
    const QVector<qint16> samples =
        SoundFile::withGain(d->data.samples, SoundFile::raisedGain(d->data.samples, d->gain));
    // The size is in bytes, two a sample, and QByteArray copies them, so the local samples may go.
    d->output.play(QByteArray(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2),
                   d->data.sampleRate, d->data.channels);
}

void Sound::Stop()
{
    d->output.stop();
}

bool Sound::IsPlaying() const
{
    return d->output.isPlaying();
}

bool Sound::isDraining() const
{
    return d->output.isDraining();
}
