// The XM file as it is laid out: the header's offsets, the pattern header,
// the instrument and sample headers and the packed cell. Shared by the XM
// reader and the tool that writes XMs.
#pragma once

enum {
    XM_ID_BYTES = 17,           // "Extended Module: "
    XM_TITLE_AT = 17,
    XM_TITLE_BYTES = 20,
    XM_MARK_AT = 37,            // 0x1A
    XM_TRACKER_AT = 38,
    XM_TRACKER_BYTES = 20,
    XM_VERSION_AT = 58,         // 0x0104: the version every tracker writes
    XM_HEADER_SIZE_AT = 60,     // counted from here; the patterns follow the header
    XM_SONG_LENGTH_AT = 64,
    XM_RESTART_AT = 66,
    XM_CHANNELS_AT = 68,
    XM_PATTERNS_AT = 70,
    XM_INSTRUMENTS_AT = 72,
    XM_FLAGS_AT = 74,           // bit 0: linear frequencies
    XM_SPEED_AT = 76,           // ticks a row
    XM_TEMPO_AT = 78,           // beats a minute
    XM_ORDER_AT = 80,
    XM_FIXED_BYTES = 80,        // the fields before the order list
    XM_HEADER_FIELDS = 20,      // header size at least: the fields from XM_HEADER_SIZE_AT to the order list
    XM_HEADER_SIZE = 276,       // as trackers write it: the fields and a 256-entry order list
    XM_VERSION = 0x0104,
    XM_POSITIONS = 256,
    XM_MOST_PATTERNS = 256,
    XM_MOST_INSTRUMENTS = 128,
    XM_MOST_SAMPLES = 16,       // in one instrument
    XM_MOST_CHANNELS = 64,
    XM_MOST_ROWS = 256,
    XM_PATTERN_HEADER = 9,      // header length (4), packing type (1), rows (2), packed size (2)
    XM_PATTERN_ROWS_AT = 5,
    XM_PATTERN_SIZE_AT = 7,
    XM_INSTRUMENT_FIELDS = 29,  // header size (4), name (22), type (1), sample count (2)
    XM_INSTRUMENT_NAME_AT = 4,
    XM_INSTRUMENT_SAMPLES_AT = 27,
    XM_SAMPLE_HEADER_SIZE_AT = 29,  // present when the instrument has samples
    XM_INSTRUMENT_HEADER = 263,     // as trackers write it for an instrument with samples
    XM_SAMPLE_HEADER = 40,          // length, loop start, loop length (4 each), 6 bytes, name
    XM_SAMPLE_NAME_AT = 18,
    XM_SAMPLE_VOLUME_AT = 12,
    XM_SAMPLE_FINETUNE_AT = 13,      // signed, 1/128 semitone
    XM_SAMPLE_TYPE_AT = 14,          // loop type in bits 0-1, 16-bit data in bit 4
    XM_SAMPLE_RELATIVE_NOTE_AT = 16, // signed semitones
    XM_SAMPLE_PACKING_AT = 17,       // 0xAD: ModPlug's 4-bit ADPCM
    XM_LOOP_TYPE = 3,                // 1 forward, 2 back and forth
    XM_SAMPLE_16_BIT = 0x10,
    XM_ADPCM = 0xAD,
    XM_NOTE_MAP_AT = 33,             // in an instrument header: the sample of each of the 96 notes
    XM_MIDDLE_C = 48,                // C-4, note number 4 * 12
    XM_MIDDLE_C_RATE = 8363,         // frames a second of C-4 on a sample of relative note 0, finetune 0
    XM_NAME_BYTES = 22,
    XM_NOTE_OFF = 97,           // note byte of a key off; 1-96 are C-0 to B-7
    XM_HIGHEST_NOTE = 96,
    XM_CELL_PACKED = 0x80,      // a first byte with this bit is a mask of the fields that follow
    XM_CELL_FIELDS = 5          // note, instrument, volume column, effect, parameter
};
