// Plain sample data shared by the readers: checked reads that never refuse
// the module, PCM frames of any of the formats' encodings, and loops held
// inside the frames decoded.

#include "module/reader.h"

bool read_sample_bytes(MODULE_INPUT *in, long offset, uint64_t bytes, std::vector<unsigned char> *out)
{
    if (offset < 0 || offset > in->size || bytes > (uint64_t)(in->size - offset))
        return false;
    out->resize((size_t)bytes);
    MODULE_INPUT quiet = *in;  // a sample that cannot be read is no reason to refuse the module
    quiet.reason = NULL;
    quiet.reason_size = 0;
    return bytes == 0 || read_at(&quiet, offset, out->data(), out->size(), "sample data");
}

void mark_unreadable(SAMPLE_SOUND *s)
{
    s->readable = false;
    s->frames.clear();
    s->frames.shrink_to_fit();
    s->loop_start = s->loop_end = 0;
}

void decode_pcm(const unsigned char *bytes, size_t frames, PCM_LAYOUT layout, std::vector<int16_t> *out)
{
    out->resize(frames);
    unsigned previous = 0;
    for (size_t i = 0; i < frames; i++) {
        unsigned value = layout.sixteen_bit ? le16(bytes + 2 * i) : (unsigned)bytes[i] << 8;
        if (layout.delta)
            value = previous = (previous + value) & 0xFFFF;
        if (layout.is_unsigned)
            value ^= 0x8000;
        (*out)[i] = (int16_t)(uint16_t)value;
    }
}

bool load_pcm_sample(MODULE_INPUT *in, long offset, uint64_t frames, PCM_LAYOUT layout, SAMPLE_SOUND *s)
{
    std::vector<unsigned char> bytes;
    if (frames > (uint64_t)in->size || !read_sample_bytes(in, offset, frames * pcm_frame_bytes(layout), &bytes)) {
        mark_unreadable(s);
        return false;
    }
    decode_pcm(bytes.data(), (size_t)frames, layout, &s->frames);
    return true;
}

void set_sample_loop(SAMPLE_SOUND *s, uint64_t start, uint64_t end)
{
    if (end > s->frames.size())
        end = s->frames.size();
    if (start >= end) {
        s->loop_start = s->loop_end = 0;
        return;
    }
    s->loop_start = (uint32_t)start;
    s->loop_end = (uint32_t)end;
}
