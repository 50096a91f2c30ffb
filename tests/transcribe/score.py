#!/usr/bin/env python3
"""score.py SETS.tsv HEARD.tsv [--runs RUNS.tsv] [--bound SET=WER ...] [--inserted SET=COUNT ...]

Word error rate of each set: HEARD.tsv has a recording's file and the text the command wrote
for it; both sides are normalised alike (lower case, no punctuation, numbers written as
words), then aligned word by word. Prints one row per set with its words, substitutions,
deletions, insertions and WER; with RUNS.tsv (transcribe_sets.sh's) also its real-time factor
(seconds taken over seconds of sound) and the largest peak memory. With bounds it exits 1 when a set's WER or its inserted
words exceed them.
"""

import argparse
import re
import sys
import unicodedata

ONES = {
    "en": "zero one two three four five six seven eight nine".split(),
    "de": "null eins zwei drei vier fünf sechs sieben acht neun".split(),
}
TEENS = {
    "en": "ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen".split(),
    "de": "zehn elf zwölf dreizehn vierzehn fünfzehn sechzehn siebzehn achtzehn neunzehn".split(),
}
TENS = {
    "en": "_ _ twenty thirty forty fifty sixty seventy eighty ninety".split(),
    "de": "_ _ zwanzig dreißig vierzig fünfzig sechzig siebzig achtzig neunzig".split(),
}
ORDINAL_DE = {"2": "zweiten", "12": "zwölften"}


def number_words(digits, language):
    """Up to 99 as a number; a number with a leading zero or of more digits, digit by digit."""
    value = int(digits)
    if digits.startswith("0") and len(digits) > 1 or value > 99:
        return [ONES[language][int(d)] for d in digits]
    if value < 10:
        return [ONES[language][value]]
    if value < 20:
        return [TEENS[language][value - 10]]
    tens, ones = divmod(value, 10)
    if ones == 0:
        return [TENS[language][tens]]
    if language == "de":
        one = "ein" if ones == 1 else ONES["de"][ones]
        return [one + "und" + TENS["de"][tens]]
    return [TENS["en"][tens], ONES["en"][ones]]


def normalise(text, language):
    text = unicodedata.normalize("NFC", text).lower()
    if language == "de":
        # "am 2. August" is an ordinal as spoken.
        text = re.sub(r"\b(\d{1,2})\.(?=\s)", lambda m: " " + ORDINAL_DE.get(m[1], m[1]) + " ", text)
    text = text.replace("'", "").replace("’", "")
    text = re.sub(r"[^\w]+", " ", text)
    words = []
    for word in text.split():
        words.extend(number_words(word, language) if word.isdigit() else [word])
    return words


def align(reference, heard):
    """(substitutions, deletions, insertions) of the cheapest word alignment."""
    # Each cell: (errors, substitutions, deletions, insertions).
    previous = [(j, 0, 0, j) for j in range(len(heard) + 1)]
    for i, said in enumerate(reference, 1):
        current = [(i, 0, i, 0)]
        for j, word in enumerate(heard, 1):
            diagonal = previous[j - 1]
            if said == word:
                best = diagonal
            else:
                best = (diagonal[0] + 1, diagonal[1] + 1, diagonal[2], diagonal[3])
            up = previous[j]
            if up[0] + 1 < best[0]:
                best = (up[0] + 1, up[1], up[2] + 1, up[3])
            left = current[j - 1]
            if left[0] + 1 < best[0]:
                best = (left[0] + 1, left[1], left[2], left[3] + 1)
            current.append(best)
        previous = current
    return previous[-1][1:]


def read_table(path, columns):
    rows = []
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            fields = line.rstrip("\n").split("\t")
            fields += [""] * (columns - len(fields))
            rows.append(fields[:columns])
    return rows


def parse_bounds(items, kind):
    bounds = {}
    for item in items:
        name, _, value = item.partition("=")
        bounds[name] = kind(value)
    return bounds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sets")
    parser.add_argument("heard")
    parser.add_argument("--runs")
    parser.add_argument("--bound", action="append", default=[])
    parser.add_argument("--inserted", action="append", default=[])
    arguments = parser.parse_args()
    bounds = parse_bounds(arguments.bound, float)
    insertion_bounds = parse_bounds(arguments.inserted, int)

    heard = dict(read_table(arguments.heard, 2))
    runs = {row[0]: row[1:] for row in read_table(arguments.runs, 4)} if arguments.runs else {}
    totals, timing = {}, {}
    for file, set_name, language, said in read_table(arguments.sets, 4):
        if file in runs:
            seconds, peak_kib, sound = (float(value) for value in runs[file])
            taken = timing.setdefault(set_name, [0.0, 0.0, 0.0])
            taken[0] += seconds
            taken[1] += sound
            taken[2] = max(taken[2], peak_kib / 1024)
        if file not in heard:
            sys.exit(f"score: no text for {file}")
        reference = normalise(said, language)
        counts = align(reference, normalise(heard[file], language))
        total = totals.setdefault(set_name, [0, 0, 0, 0, 0])
        total[0] += len(reference)
        for index, count in enumerate(counts, 1):
            total[index] += count
        total[4] += 1

    failed = False
    print("set\trecordings\twords\tsubstituted\tdeleted\tinserted\tWER" + ("\tRTF\tpeak MiB" if runs else ""))
    for set_name, (words, substituted, deleted, inserted, recordings) in totals.items():
        wer = (substituted + deleted + inserted) / words
        row = f"{set_name}\t{recordings}\t{words}\t{substituted}\t{deleted}\t{inserted}\t{wer:.3f}"
        if set_name in timing:
            seconds, sound, peak = timing[set_name]
            row += f"\t{seconds / sound:.3f}\t{peak:.0f}"
        print(row)
        if set_name in bounds and wer > bounds[set_name]:
            print(f"score: {set_name}: WER {wer:.3f} above its bound {bounds[set_name]}", file=sys.stderr)
            failed = True
        if set_name in insertion_bounds and inserted > insertion_bounds[set_name]:
            print(
                f"score: {set_name}: {inserted} words inserted, above its bound "
                f"{insertion_bounds[set_name]}",
                file=sys.stderr,
            )
            failed = True
    for name in set(bounds) | set(insertion_bounds):
        if name not in totals:
            print(f"score: a bound names the set {name}, which was not measured", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
