#!/usr/bin/env python3
"""Writes the spelling tests installed on first launch, in the test-file layout.

Each unit is a folder of tests; a test file holds one line per word: the word field (the word,
or word "/" alternate), character 17, the saying, and a carriage return. The master test
"Everything" (no extension) lies directly in Tests and holds every word of every test with its
saying, so that auto-fill can find sayings for new tests.

Sayings follow the classroom dictation pattern: the word, a sentence that uses it, the word.
"""
import os
import shutil
import sys
from xml.sax.saxutils import escape

UNITS = {
    "Grade 1": {
        "Short A Words": [
            ("cat", "The cat is asleep on the mat."),
            ("hat", "Dad wears a hat in the sun."),
            ("man", "The man waved to us."),
            ("can", "I can hop on one foot."),
            ("bag", "Put your lunch in your bag."),
            ("map", "We looked at a map of the town."),
            ("jam", "I like jam on my toast."),
            ("sad", "The puppy looked sad in the rain."),
            ("ran", "She ran all the way home."),
            ("flag", "The flag flaps in the wind."),
        ],
        "Short Vowel Words": [
            ("bed", "It is time to go to bed."),
            ("red", "The apple is red."),
            ("ten", "I have ten toes."),
            ("pig", "The pig rolled in the mud."),
            ("sit", "Please sit on the rug."),
            ("fish", "A fish swims in the pond."),
            ("dog", "My dog likes to dig."),
            ("hot", "The soup is too hot to eat."),
            ("box", "The toys are in the box."),
            ("frog", "A frog can jump very far."),
        ],
        "Sight Words 1": [
            ("the", "The sun is up."),
            ("and", "I like milk and cookies."),
            ("said", "Mom said it was time to go."),
            ("was", "The cake was yummy."),
            ("you", "Thank you for the gift."),
            ("they", "They are playing tag."),
            ("have", "I have a new kite."),
            ("come", "Come and see the birds."),
            ("some", "May I have some water?"),
            ("what", "What is your name?"),
            ("where", "Where did you put the ball?"),
            ("one", "I have one brother."),
        ],
    },
    "Grade 2": {
        "Long Vowels": [
            ("cake", "We baked a cake for Grandma."),
            ("rain", "The rain made big puddles."),
            ("play", "Let's play outside after lunch."),
            ("green", "The grass is green."),
            ("team", "Our team won the game."),
            ("bike", "I ride my bike to the park."),
            ("night", "The stars shine at night."),
            ("boat", "The boat floats on the lake."),
            ("snow", "The snow is soft and white."),
            ("home", "We walked home together."),
            ("blue", "The sky is blue today."),
            ("tube", "Squeeze the tube of paint gently."),
        ],
        "Blends and Digraphs": [
            ("ship", "The ship sailed across the sea."),
            ("chin", "He rubbed his chin and thought."),
            ("thin", "The ice on the pond is thin."),
            ("when", "When will the bus come?"),
            ("black", "The cat has black fur."),
            ("stop", "Stop at the red light."),
            ("spring", "Flowers bloom in spring."),
            ("truck", "The truck carried big logs."),
            ("clap", "Clap your hands to the music."),
            ("brush", "Brush your teeth before bed."),
            ("lunch", "We eat lunch at noon."),
            ("splash", "The kids splash in the pool."),
        ],
        "Sight Words 2": [
            ("because", "I stayed inside because it was raining."),
            ("friend", "My friend shared her crayons with me."),
            ("people", "Many people came to the fair."),
            ("could", "I could hear the birds singing."),
            ("would", "Would you like to read with me?"),
            ("again", "Please sing the song again."),
            ("many", "There are many stars in the sky."),
            ("any", "Do you have any pets?"),
            ("every", "I read a book every night."),
            ("pretty", "The garden looks pretty in the sun."),
            ("water", "Plants need water to grow."),
            ("thought", "I thought about my answer carefully."),
        ],
    },
    "Grade 3": {
        "Homophones": [
            ("their", "The children packed their bags."),
            ("there", "Put the box over there."),
            ("they're", "They're going to the zoo today."),
            ("to", "We are going to the beach."),
            ("too", "May I come too?"),
            ("two", "I have two cats."),
            ("hear", "Can you hear the music?"),
            ("here", "Come here and look at this."),
            ("right", "Raise your right hand."),
            ("write", "Write your name on the paper."),
            ("know", "I know the answer."),
            ("no", "No, thank you."),
            ("son", "The farmer and his son fed the cows."),
            ("sun", "The sun rises in the morning."),
        ],
        "Compound Words": [
            ("sunshine", "The sunshine made us smile."),
            ("rainbow", "A rainbow appeared after the storm."),
            ("birthday", "Today is my birthday."),
            ("classroom", "Our classroom has a fish tank."),
            ("football", "We played football at recess."),
            ("homework", "I finished my homework before dinner."),
            ("snowman", "We built a snowman in the yard."),
            ("toothbrush", "My toothbrush is green."),
            ("something", "I heard something in the attic."),
            ("everyone", "Everyone clapped at the end of the show."),
            ("butterfly", "A butterfly landed on the flower."),
            ("grandmother", "My grandmother tells great stories."),
        ],
        "Days and Months": [
            ("Monday", "School starts again on Monday."),
            ("Tuesday", "We have art class on Tuesday."),
            ("Wednesday", "Wednesday is the middle of the week."),
            ("Thursday", "The library van comes on Thursday."),
            ("Friday", "On Friday we have a spelling test."),
            ("Saturday", "On Saturday we go to the market."),
            ("Sunday", "We visit our cousins on Sunday."),
            ("January", "January is the first month of the year."),
            ("February", "February is the shortest month."),
            ("August", "We go camping in August."),
            ("October", "The leaves turn orange in October."),
            ("December", "December is the last month of the year."),
        ],
    },
    "Grade 4": {
        "Prefixes and Suffixes": [
            ("unhappy", "The lost puppy looked unhappy."),
            ("redo", "You may redo the puzzle if you like."),
            ("preview", "We watched a preview of the film."),
            ("disagree", "It is fine to disagree politely."),
            ("careful", "Be careful with the glass jar."),
            ("helpless", "The baby bird was helpless."),
            ("kindness", "Thank you for your kindness."),
            ("quickly", "The cheetah ran quickly."),
            ("enjoyment", "Reading brings me great enjoyment."),
            ("beautiful", "The sunset was beautiful."),
            ("impossible", "Nothing is impossible if you keep trying."),
            ("misspell", "Try not to misspell the hard words."),
        ],
        "Tricky Words": [
            ("different", "Each snowflake is different."),
            ("answer", "Raise your hand to answer."),
            ("believe", "I believe you can do it."),
            ("library", "We borrowed books from the library."),
            ("surprise", "The party was a big surprise."),
            ("separate", "Separate the red beads from the blue ones."),
            ("minute", "Wait a minute, please."),
            ("enough", "Is there enough pizza for everyone?"),
            ("busy", "The bees are busy making honey."),
            ("island", "We took a boat to the island."),
            ("knowledge", "Books give us knowledge."),
            ("Wednesday", "Wednesday is the middle of the week."),
        ],
        "Words with Two Spellings": [
            ("colour/color", "What colour is your coat?"),
            ("favourite/favorite", "Pizza is my favourite food."),
            ("neighbour/neighbor", "Our neighbour has a big dog."),
            ("centre/center", "Stand in the centre of the circle."),
            ("theatre/theater", "We saw a play at the theatre."),
            ("grey/gray", "The elephant is grey."),
            ("travelled/traveled", "We travelled by train."),
            ("organise/organize", "Let's organise the bookshelf."),
            ("jewellery/jewelry", "She keeps her jewellery in a box."),
            ("metre/meter", "The table is one metre long."),
        ],
    },
}

CR = "\r"
DC1 = "\x11"


def saying_for(word_field, sentence):
    word = word_field.split("/")[0]
    return "%s. %s %s." % (word, sentence, word)


def check(word_field, saying):
    for bad in ("\r", "\n", "\x11", "\\", "|"):
        if bad in word_field or bad in saying:
            sys.exit("bad character in %r" % word_field)
    if "/" in saying:
        sys.exit("slash in the saying of %r" % word_field)
    if len(saying) > 125:
        sys.exit("saying of %r is longer than the editor allows" % word_field)


def write_test(path, lines):
    with open(path, "w", encoding="utf-8", newline="") as f:
        for word_field, saying in lines:
            check(word_field, saying)
            f.write(word_field + DC1 + saying + CR)


def write_qrc(resources, files):
    """The install resources under ":/install", paths relative to the resources folder."""
    with open(os.path.join(resources, "install.qrc"), "w", encoding="utf-8", newline="\n") as f:
        f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/install">\n')
        for rel in sorted(files):
            f.write('    <file alias="%s">install/%s</file>\n' % (escape(rel, {'"': "&quot;"}), escape(rel)))
        f.write("</qresource>\n</RCC>\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: maketests.py RESOURCES_FOLDER")
    resources = sys.argv[1]
    tests = os.path.join(resources, "install", "Tests")
    if os.path.isdir(tests):
        shutil.rmtree(tests)
    os.makedirs(tests)
    everything = {}
    for unit, unit_tests in UNITS.items():
        os.makedirs(os.path.join(tests, unit))
        for name, words in unit_tests.items():
            lines = [(w, saying_for(w, s)) for w, s in words]
            write_test(os.path.join(tests, unit, name + ".txt"), lines)
            for w, s in lines:
                everything.setdefault(w, s)
    write_test(os.path.join(tests, "Everything"), sorted(everything.items(), key=lambda ws: ws[0].lower()))
    files = []
    for folder, _, names in os.walk(tests):
        for name in names:
            files.append(os.path.relpath(os.path.join(folder, name), os.path.join(resources, "install")))
    write_qrc(resources, files)


if __name__ == "__main__":
    main()
