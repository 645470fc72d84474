// show_time: the show's musical time, ruled once.
//
// The music runs at kShowBeatsPerMinute; the sync controller counts
// kShowRowsPerBeat rows a beat from the music's start (row 0 at 0 s). A bar
// is kShowBeatsPerBar beats, a phrase kShowBarsPerPhrase bars. Bars and
// beats are counted from 1, as music software counts: bar 1 beat 1 is row 0.
//
// Seconds and rows here are the show's: seconds of show time, rows of the
// controller (fractional between two whole rows). The controller keeps its
// own copy of the tempo (Rocket_Init takes it from here); the rows per
// second are its rule (Rocket_RowsPerSecond), so both count alike.
#pragma once

// The music's tempo. Exactly representable as a float: the controller, which
// takes a float, gets the same value.
const double kShowBeatsPerMinute = 140.0;
const int kShowRowsPerBeat = 4;
const int kShowBeatsPerBar = 4;
const int kShowRowsPerBar = kShowBeatsPerBar * kShowRowsPerBeat;
const int kShowBarsPerPhrase = 4;
const int kShowRowsPerPhrase = kShowBarsPerPhrase * kShowRowsPerBar;

// Rows a second at the show's tempo (9.333...).
double ShowTime_RowsPerSecond();
// The row at a show time, and the show time of a row.
double ShowTime_RowAt(double seconds);
double ShowTime_SecondsAt(double row);

// The whole row the show stands on at a fractional row: the row below,
// unless the row is within a thousandth of the next whole one. A row set by
// a move comes back from the music a fraction of a sample short (33.5357 s
// is 1478924.9 samples at 44.1 kHz), and must count as the row it was set to.
int ShowTime_WholeRow(double row);

// Bar and beat (both from 1) of a whole row, the beat counted whole; rows
// before 0 count as row 0.
void ShowTime_BarBeat(int row, int* bar, int* beat);
// The first row of the phrase that holds `row`; 0 for rows before 0.
int ShowTime_PhraseStart(int row);
