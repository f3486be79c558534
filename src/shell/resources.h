#pragma once
// The program's sound effects and pictures, one accessor each, named after the resource.
// Each is opened on first use and kept for the run; a missing file gives nullptr (a missing
// sound is not looked for again, a missing picture is looked for at the next call).
#include <QPixmap>

class Sound;

namespace Resources {
// Sounds.
Sound *silencesnd();
Sound *BSSound();
Sound *GotLetterSnd();
Sound *NotLetterSnd();
Sound *Fanfare2();
Sound *Cheer1();
Sound *Cheer2();
Sound *Cheer3();

// Pictures.
QPixmap *owlbody1();
QPixmap *owlbody2();
QPixmap *owlbody3();
QPixmap *owlbody4();
QPixmap *owlbody5();
QPixmap *owlface(int n); // 1..8 and 11..15: owlface1 ... owlface15
QPixmap *owlface1();
QPixmap *owlface8();
QPixmap *QVTitle();
QPixmap *snd();
QPixmap *txt();
QPixmap *txtsnd();
QPixmap *cericn();
QPixmap *Hangman();
QPixmap *logoffpict();
QPixmap *Pencil();
QPixmap *Pupilpic();
QPixmap *Schoolhouse();
QPixmap *Star();
QPixmap *Stoppict();
QPixmap *Testpic();
QPixmap *unitpict();
QPixmap *Book();

// Releases the held sounds (called once at program end).
void releaseSounds();
} // namespace Resources
