#pragma once
// Stands in for the movie players of the windows: plays one word recording at a time, with
// Play and Stop events. "Playing" is true from the moment Play returns.
#include <QObject>
#include <QString>
#include <memory>

class Sound;

class MoviePlayer : public QObject
{
    Q_OBJECT
public:
    explicit MoviePlayer(QObject *parent = nullptr);
    ~MoviePlayer() override;

    // Loads the recording; an empty or unreadable path leaves no movie.
    bool setMovie(const QString &path);
    QString movie() const;
    bool hasMovie() const;
    // The recordings' playback gain; it stops where the loudest sample reaches full scale.
    void setGain(double gain);
    double gain() const;

    void Play();
    void Stop();
    bool isPlaying() const;

Q_SIGNALS:
    void Event_Play(); // emitted when playing starts
    void Event_Stop(); // emitted when playing ends or is stopped

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
