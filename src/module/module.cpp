// Opening a module file, recognising its format, and the record's accessors.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

#include "module/reader.h"


bool refuse(const MODULE_INPUT *in, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (in->reason && in->reason_size)
        vsnprintf(in->reason, in->reason_size, format, args);
    va_end(args);
    return false;
}

bool read_at(const MODULE_INPUT *in, long offset, void *out, size_t bytes, const char *what)
{
    if (offset < 0 || offset > in->size || (long)bytes > in->size - offset)
        return refuse(in, "Module file %s is cut short in %s: it needs %ld bytes, it has %ld", in->name, what,
                      offset + (long)bytes, in->size);
    if (fseek(in->file, offset, SEEK_SET) != 0)
        return refuse(in, "Cannot read module file %s: %s", in->name, strerror(errno));
    size_t got = fread(out, 1, bytes, in->file);
    if (ferror(in->file))
        return refuse(in, "Cannot read module file %s: %s", in->name, strerror(errno));
    if (got < bytes)  // the file shrank while it was read
        return refuse(in, "Module file %s is cut short in %s", in->name, what);
    return true;
}

std::string field_text(const unsigned char *field, size_t bytes)
{
    while (bytes > 0 && field[bytes - 1] == 0)
        bytes--;
    return std::string((const char *)field, bytes);
}

CELL empty_cell() { return CELL{NO_NOTE, 0, 0, NO_VOLUME, 0, 0, 0, 0}; }

void layout_patterns(MODULE *mod, const std::vector<int> &rows)
{
    mod->patterns.clear();
    size_t cells = 0;
    for (int r : rows) {
        mod->patterns.push_back({r, cells});
        cells += (size_t)r * mod->channels;
    }
    mod->cells.assign(cells, empty_cell());
}

CELL *row_to_fill(MODULE *mod, int number, int row)
{
    const PATTERN &p = mod->patterns[number];
    return &mod->cells[p.first_cell + (size_t)row * mod->channels];
}

// The formats the reader tells by their content, and where their mark is.
struct FORMAT_MARK {
    long offset;
    const char *mark;
    bool (*read)(MODULE_INPUT *, MODULE *);
};
static const FORMAT_MARK format_marks[] = {
    {0, "Extended Module: ", read_xm},
    {0, "IMPM", read_it},
    {44, "SCRM", read_s3m},
};

// The reader for the file's content; a MOD carries no mark of its own.
static bool (*reader_for(const MODULE_INPUT *in))(MODULE_INPUT *, MODULE *)
{
    unsigned char start[48];
    size_t got = in->size < (long)sizeof start ? (size_t)in->size : sizeof start;
    if (!read_at(in, 0, start, got, "its first bytes"))
        got = 0;  // the reader for a MOD says what is wrong
    for (const FORMAT_MARK &f : format_marks) {
        size_t length = strlen(f.mark);
        if (f.read && got >= f.offset + length && memcmp(start + f.offset, f.mark, length) == 0)
            return f.read;
    }
    return read_mod;
}

// The file's size, leaving it at offset 0; false (errno set) when it cannot
// be measured. A directory opens, but is no file to read.
static bool measure(MODULE_INPUT *in)
{
    struct stat st;
    int fd = fileno(in->file);
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (fseek(in->file, 0, SEEK_END) != 0)
        return false;
    in->size = ftell(in->file);
    return in->size >= 0 && fseek(in->file, 0, SEEK_SET) == 0;
}

// What a row does to the song's timing: its pattern loop commands (E6x in
// MOD and XM, SBx in S3M and IT), the speed it sets (Fxx below 20 in MOD and
// XM, Axx in S3M and IT; 0 for none), the rows of delay it adds (EEx, SEx)
// and whether it leaves the pattern (Bxx, Dxx; Bxx, Cxx). Where a jump takes
// the song is not followed: each position is counted once, in order.
struct ROW_TIMING {
    struct LOOP {
        int channel, times;  // times 0 marks the loop's start
    };
    std::vector<LOOP> loops;
    int speed = 0, delay = 0;
    bool leaves = false;  // a position jump or a pattern break: the pattern ends after this row
};

static ROW_TIMING row_timing(const MODULE *mod, int number, int row)
{
    bool lettered = mod->notation == NOTATION_S3M || mod->notation == NOTATION_IT;
    int extended = lettered ? 'S' - 'A' + 1 : 0xE, loop = lettered ? 0xB : 0x6, delay = 0xE;
    ROW_TIMING timing;
    for (int ch = 0; ch < mod->channels; ch++) {
        const CELL *c = module_cell(mod, number, row, ch);
        if (c->effect == extended && c->param >> 4 == loop)
            timing.loops.push_back({ch, c->param & 0x0F});
        if (c->effect == extended && c->param >> 4 == delay)
            timing.delay = std::max(timing.delay, c->param & 0x0F);
        if (lettered ? c->effect == 1 && c->param : c->effect == 0xF && c->param && c->param < 0x20)
            timing.speed = c->param;
        if (lettered ? c->effect == 'B' - 'A' + 1 || c->effect == 'C' - 'A' + 1 : c->effect == 0xB || c->effect == 0xD)
            timing.leaves = true;
    }
    return timing;
}

// The ticks pattern `number` plays, added to `*played` (up to a little past
// `cap`), its loops followed as the player follows them: each channel keeps
// its own loop, so loops on several channels nest and multiply. `*speed` is
// the speed in force, carried from pattern to pattern.
static void count_ticks_played(const MODULE *mod, int number, long cap, long *played, int *speed)
{
    int rows = module_pattern_rows(mod, number);
    std::vector<ROW_TIMING> timing((size_t)rows);  // found once: the loops may play a row many times
    for (int row = 0; row < rows; row++)
        timing[row] = row_timing(mod, number, row);
    // Impulse Tracker, and the player for S3M and IT, start a channel's next
    // loop after the row where its last one ended.
    bool next_loop_after_end = mod->notation == NOTATION_S3M || mod->notation == NOTATION_IT;
    std::vector<int> start((size_t)mod->channels, 0), left((size_t)mod->channels, 0);
    for (int row = 0; row < rows && *played <= cap;) {
        const ROW_TIMING &t = timing[row];
        *speed = t.speed ? t.speed : *speed;
        *played += (long)*speed * (1 + t.delay);
        int jump = -1;
        for (const ROW_TIMING::LOOP &loop : t.loops) {
            int &count = left[loop.channel];
            if (loop.times == 0)
                start[loop.channel] = row;
            else if (count == 0 ? (count = loop.times) : --count)
                jump = start[loop.channel];
            else if (next_loop_after_end)
                start[loop.channel] = row + 1;
        }
        if (jump < 0 && t.leaves)
            break;
        row = jump >= 0 ? jump : row + 1;
    }
}

bool module_song_ticks_within(const MODULE *mod, long most_ticks)
{
    long played = 0;
    int speed = mod->speed;
    for (int position = 0; position < mod->song_length && played <= most_ticks; position++)
        if (module_pattern_at(mod, position) >= 0)
            count_ticks_played(mod, module_pattern_at(mod, position), most_ticks, &played, &speed);
    return played <= most_ticks;
}

MODULE *module_read_stream(FILE *f, const char *name, char *reason, size_t size)
{
    MODULE_INPUT in = {f, name, 0, reason, size};
    if (reason && size)
        reason[0] = 0;
    errno = 0;
    if (!measure(&in)) {
        refuse(&in, "Cannot read module file %s: %s", name, strerror(errno ? errno : EIO));
        return NULL;
    }
    MODULE *mod = new (std::nothrow) MODULE;
    if (!mod) {
        refuse(&in, "Not enough memory to read module file %s", name);
        return NULL;
    }
    bool (*read)(MODULE_INPUT *, MODULE *) = reader_for(&in);
    bool ok = false;
    try {
        ok = read(&in, mod);
    } catch (const std::bad_alloc &) {
        refuse(&in, "Not enough memory to read module file %s", name);
    }
    if (ok)
        return mod;
    delete mod;
    return NULL;
}

MODULE *module_read(const char *filename, char *reason, size_t size)
{
    FILE *f = fopen(filename, "rb");
    if (!f) {
        MODULE_INPUT in = {NULL, filename, 0, reason, size};
        refuse(&in, "Cannot open module file %s: %s", filename, strerror(errno));
        return NULL;
    }
    MODULE *mod = module_read_stream(f, filename, reason, size);
    fclose(f);
    return mod;
}

MODULE *module_read_bytes(const std::vector<unsigned char> &bytes, const char *name, char *reason, size_t size)
{
    // fmemopen refuses a buffer of no bytes: an empty file reads as the empty /dev/null.
    FILE *f = bytes.empty() ? fopen("/dev/null", "rb") : fmemopen((void *)bytes.data(), bytes.size(), "rb");
    if (!f) {
        MODULE_INPUT in = {NULL, name, 0, reason, size};
        refuse(&in, "Cannot read module file %s: %s", name, strerror(errno));
        return NULL;
    }
    MODULE *mod = module_read_stream(f, name, reason, size);
    fclose(f);
    return mod;
}

MODULE_NOTATION module_notation(const MODULE *mod) { return mod->notation; }

void module_free(MODULE *mod) { delete mod; }

bool module_file_bytes(const char *filename, std::vector<unsigned char> *bytes, char *reason, size_t size)
{
    MODULE_INPUT in = {fopen(filename, "rb"), filename, 0, reason, size};
    if (!in.file) {
        refuse(&in, "Cannot open module file %s: %s", filename, strerror(errno));
        return false;
    }
    errno = 0;
    bool ok = measure(&in);
    if (!ok)
        refuse(&in, "Cannot read module file %s: %s", filename, strerror(errno ? errno : EIO));
    if (ok) {
        bytes->resize((size_t)in.size);
        ok = read_at(&in, 0, bytes->data(), bytes->size(), "its bytes");
    }
    fclose(in.file);
    return ok;
}

void module_player_bytes(const MODULE *mod, std::vector<unsigned char> *bytes)
{
    if (mod->notation == NOTATION_MOD)
        mod_player_image(bytes);
}

bool module_cell_is_arpeggio(const MODULE *mod, const CELL *c)
{
    switch (mod->notation) {
    case NOTATION_MOD:
    case NOTATION_XM: return c->effect == 0 && c->param != 0;
    case NOTATION_S3M:
    case NOTATION_IT: return c->effect == 'J' - 'A' + 1;
    }
    return false;
}

static const PATTERN *held_pattern(const MODULE *mod, int number)
{
    return number >= 0 && (size_t)number < mod->patterns.size() ? &mod->patterns[number] : nullptr;
}

int module_pattern_rows(const MODULE *mod, int number)
{
    const PATTERN *p = held_pattern(mod, number);
    return p ? p->rows : MODULE_DEFAULT_ROWS;
}

CELL *module_cell_to_write(MODULE *mod, int number, int row, int channel)
{
    const PATTERN *p = held_pattern(mod, number);
    if (!p || row < 0 || row >= p->rows || channel < 0 || channel >= mod->channels)
        return nullptr;
    return &mod->cells[p->first_cell + (size_t)row * mod->channels + channel];
}

const CELL *module_cell(const MODULE *mod, int number, int row, int channel)
{
    static const CELL empty = empty_cell();
    const CELL *c = module_cell_to_write(const_cast<MODULE *>(mod), number, row, channel);
    return c ? c : &empty;
}

const CELL *module_pattern_cells(const MODULE *mod, int number)
{
    const PATTERN *p = held_pattern(mod, number);
    if (!p || p->rows <= 0 || mod->channels <= 0 || p->first_cell > mod->cells.size() ||
        (size_t)p->rows * (size_t)mod->channels > mod->cells.size() - p->first_cell)
        return nullptr;
    return &mod->cells[p->first_cell];
}

int module_pattern_at(const MODULE *mod, int position)
{
    if (position < 0 || position >= mod->song_length || position >= MODULE_MOST_POSITIONS)
        return -1;
    int number = mod->order[position];
    if (mod->order_has_markers && number >= 254)
        return -1;
    return number;
}

int module_picture_octave(const MODULE *mod, const CELL *c)
{
    int written = c->heard_note ? (c->heard_note - 1) / NOTE_NAMES : c->octave;
    int octave = written - mod->octaves_above_mod;
    if (octave < 0)
        return 0;
    return octave < MOD_PICTURE_OCTAVES ? octave : MOD_PICTURE_OCTAVES - 1;
}

int module_picture_note(const CELL *c)
{
    return c->heard_note ? (c->heard_note - 1) % NOTE_NAMES : c->note;
}

NOTE_VOICE module_note_voice(const MODULE *mod, int instrument, const CELL *c)
{
    const NOTE_VOICE none = {-1, 0.0};
    if (!mod || !c || !cell_has_note(c) || instrument < 1)
        return none;
    int note = c->octave * NOTE_NAMES + c->note;
    if (note >= KEYBOARD_NOTES)
        return none;
    int sample = instrument - 1;
    if (!mod->keyboards.empty()) {
        if ((size_t)instrument > mod->keyboards.size())
            return none;
        const INSTRUMENT_KEYBOARD &keys = mod->keyboards[instrument - 1];
        sample = keys.sample[note];
        note = keys.note[note];
    }
    if (sample < 0 || (size_t)sample >= mod->samples.size())
        return none;
    double rate = mod->samples[sample].middle_c_rate * std::exp2((note - mod->middle_c) / 12.0);
    return {sample, rate};
}
