#pragma once
// A sound effect or recording loaded from a file (any format libsndfile reads), played
// through the audio output. IsPlaying() is true from the moment Play returns until the last
// sample has been heard, also when no sound device exists (then it plays silently for its
// length). A missing or unreadable file gives an empty sound that never plays.
#include <QObject>
#include <QString>
#include <memory>

class Sound : public QObject
{
    Q_OBJECT
public:
    explicit Sound(QObject *parent = nullptr);
    ~Sound() override;

    // Loads path; false (and an empty sound) when it cannot be read.
    bool load(const QString &path);
    bool isNull() const;
    double durationSeconds() const;

    // Gain applied to the samples (Qt's volume stops at 1.0); a gain above 1 stops where the
    // sound's loudest sample reaches full scale, so nothing clips.
    void setGain(double gain);
    double gain() const;

    void Play();
    void Stop();
    bool IsPlaying() const;
    // Heard out, its sink still open (AudioOutput::isDraining).
    bool isDraining() const;

Q_SIGNALS:
    void started();
    void stopped(); // the sound ended or was stopped

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
