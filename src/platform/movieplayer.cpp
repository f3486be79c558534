/*
 * Wraps one Sound: each call passes through to it, and its started and stopped signals come out as
 * Event_Play and Event_Stop. The path is the only state kept here, and it is set only after a
 * successful load.
 */
#include "platform/movieplayer.h"

#include "platform/sound.h"

struct MoviePlayer::Impl {
    Sound sound;
    QString path;
};

MoviePlayer::MoviePlayer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    connect(&d->sound, &Sound::started, this, &MoviePlayer::Event_Play);
    connect(&d->sound, &Sound::stopped, this, &MoviePlayer::Event_Stop);
}

MoviePlayer::~MoviePlayer()
{
    d->sound.disconnect(this);
}

bool MoviePlayer::setMovie(const QString &path)
{
    // Cleared before the load, so that a failed one does not leave the previous recording's path.
    d->path.clear();
    if (path.isEmpty() || !d->sound.load(path))
        return false;
    d->path = path;
    return true;
}

QString MoviePlayer::movie() const
{
    return d->path;
}

bool MoviePlayer::hasMovie() const
{
    return !d->path.isEmpty();
}

void MoviePlayer::setGain(double gain)
{
    d->sound.setGain(gain);
}

double MoviePlayer::gain() const
{
    return d->sound.gain();
}

void MoviePlayer::Play()
{
    d->sound.Play();
}

void MoviePlayer::Stop()
{
    d->sound.Stop();
}

bool MoviePlayer::isPlaying() const
{
    return d->sound.IsPlaying();
}
