// Helpers of the video tests: a scratch directory, files read and written
// whole, a program's output collected, frames enlarged the way the encoder's
// ffmpeg enlarges them, and a video's streams, frames and sound as ffprobe
// and ffmpeg read them.
#pragma once
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "video/video_format.h"

extern char **environ;

namespace video_test {

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end of the test.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "sivrel-video-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        path = buf.data();
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

inline std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// Runs a program (no shell) and collects its standard output. Returns its
// exit status, or -1 when it could not run or did not exit normally.
inline int run_capture(const std::vector<std::string> &args, std::string *out)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err == 0) {
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out->append(buf, (size_t)n);
    }
    close(fds[0]);
    int status;
    if (err != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A VIDEO_SOURCE_W x VIDEO_SOURCE_H RGB24 frame with each pixel made a
// `scale` x `scale` block, as the encoder's ffmpeg enlarges frames: the
// picture a scaled encode should show.
inline std::string enlarged(const std::string &rgb, int scale)
{
    const size_t w = (size_t)VIDEO_SOURCE_W * scale;
    std::string out;
    out.reserve(rgb.size() * scale * scale);
    for (size_t y = 0; y < (size_t)VIDEO_SOURCE_H * scale; y++)
        for (size_t x = 0; x < w; x++)
            out.append(rgb, ((y / scale) * VIDEO_SOURCE_W + x / scale) * 3, 3);
    return out;
}

// ffprobe's JSON, cut into the parts for stream 0, stream 1 and the format.
struct Probe {
    std::string video, audio, format;
};

inline Probe probe(const std::string &path)
{
    std::string json;
    run_capture({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", "file:" + path}, &json);
    Probe p;
    size_t s0 = json.find("\"index\": 0"), s1 = json.find("\"index\": 1"), f = json.find("\"format\":");
    if (s0 != std::string::npos && s1 != std::string::npos && f != std::string::npos) {
        p.video = json.substr(s0, s1 - s0);
        p.audio = json.substr(s1, f - s1);
        p.format = json.substr(f);
    }
    return p;
}

// The value of "key" in one part of ffprobe's JSON, without quotes; "" when absent.
inline std::string field(const std::string &part, const std::string &key)
{
    size_t at = part.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return "";
    at += key.size() + 4;
    size_t end = part.find_first_of(",\n}", at);
    std::string value = part.substr(at, end - at);
    if (value.size() >= 2 && value.front() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

inline double number(const std::string &part, const std::string &key)
{
    std::string v = field(part, key);
    return v.empty() ? -1 : std::stod(v);
}

// Frame `index` of a video decoded to RGB24.
inline std::string decoded_frame(const std::string &path, int index)
{
    std::string rgb;
    run_capture({"ffmpeg", "-v", "error", "-i", "file:" + path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                &rgb);
    return rgb;
}

// A stereo sound, one vector of signed 16-bit samples for each channel.
struct STEREO_SOUND {
    std::vector<int16_t> left, right;
};

// The sound of a video decoded to two channels at VIDEO_SAMPLE_RATE.
inline STEREO_SOUND decoded_sound(const std::string &path)
{
    std::string raw;
    run_capture({"ffmpeg", "-v", "error", "-i", "file:" + path, "-f", "s16le", "-ac", "2", "-ar",
                 std::to_string(VIDEO_SAMPLE_RATE), "-"},
                &raw);
    STEREO_SOUND s;
    for (size_t at = 0; at + 4 <= raw.size(); at += 4) {
        int16_t pair[2];
        memcpy(pair, raw.data() + at, 4);
        s.left.push_back(pair[0]);
        s.right.push_back(pair[1]);
    }
    return s;
}

inline double rms(const std::vector<int16_t> &s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); i++)
        sum += (double)s[i] * s[i];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0;
}

inline double mean_abs_difference(const std::string &a, const std::string &b)
{
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        sum += std::abs((int)(uint8_t)a[i] - (int)(uint8_t)b[i]);
    return sum / (double)a.size();
}

}  // namespace video_test
