// The terminal's input as a terminal hands it over: typed keys and the
// answers to the start-up's questions, split anywhere across reads. The
// promises: every piece is whole bytes of the input, read the same whether
// the bytes come at once or in parts; a key is never made of an answer's
// bytes, wherever the answer comes among keys; the keys left for the shell
// are characters and Enter or Backspace only, taken from what was typed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/tty/terminal_input.h"
#include "fuzz_check.h"

using desktop::terminal::first_input_piece;
using desktop::terminal::InputKind;
using desktop::terminal::InputPiece;

namespace {

struct Piece {
    InputKind kind;
    std::string bytes;
    bool operator==(const Piece&) const = default;
};

bool is_answer(InputKind kind) {
    return kind == InputKind::answer || kind == InputKind::device_attributes ||
           kind == InputKind::mode_report;
}

// The whole pieces of `bytes`, and in `rest` what an incomplete one at the
// end leaves, as the terminal's reader keeps it for the next read.
std::vector<Piece> whole_pieces(std::string_view bytes, std::string& rest) {
    std::vector<Piece> pieces;
    while (!bytes.empty()) {
        const InputPiece piece = first_input_piece(bytes);
        FUZZ_CHECK(piece.length >= 1 && piece.length <= bytes.size(),
                   "a piece is one byte or more of the input");
        if (piece.kind == InputKind::incomplete) {
            FUZZ_CHECK(piece.length == bytes.size(), "only the input's end is incomplete");
            break;
        }
        pieces.push_back({piece.kind, std::string(bytes.substr(0, piece.length))});
        bytes.remove_prefix(piece.length);
    }
    rest = std::string(bytes);
    return pieces;
}

// Answers a terminal gives to the start-up's questions.
constexpr std::string_view ANSWERS[] = {
    "\033[?62;4;22c",                     // device attributes with sixel
    "\033[?1;2c",                         // a VT100's
    "\033[?2026;2$y",                     // synchronized output known, reset
    "\033P1$r38:2:1:2:3m\033\\",          // 24-bit colour kept
    "\033P1+r636F6C6F7273=323536\033\\",  // XTGETTCAP colors=256
    "\033]11;rgb:0000/0000/0000\a",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the answer and where the reads split the rest.
    const uint8_t choice = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string whole_rest;
    const std::vector<Piece> whole = whole_pieces(input, whole_rest);

    // The same bytes in reads of 1 to 8 bytes, an incomplete piece kept
    // for the next read: the same pieces.
    std::vector<Piece> streamed;
    std::string kept;
    const size_t read_bytes = choice % 8 + 1;
    for (size_t at = 0; at < input.size(); at += read_bytes) {
        kept += input.substr(at, read_bytes);
        std::string rest;
        for (Piece& p : whole_pieces(kept, rest)) streamed.push_back(std::move(p));
        kept = rest;
    }
    FUZZ_CHECK(streamed == whole && kept == whole_rest,
               "the pieces are the same however the reads split the bytes");

    // An answer among the whole pieces, between two of them (what an
    // incomplete one leaves still at the end), is one piece of an answer's
    // kind, its bytes exactly.
    const std::string_view answer = ANSWERS[choice / 8 % std::size(ANSWERS)];
    const size_t before = whole.empty() ? 0 : choice % (whole.size() + 1);
    std::string mixed;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i == before) mixed += answer;
        mixed += whole[i].bytes;
    }
    if (before >= whole.size()) mixed += answer;
    mixed += whole_rest;
    std::string mixed_rest;
    const std::vector<Piece> with_answer = whole_pieces(mixed, mixed_rest);
    bool found = false;
    for (const Piece& p : with_answer) {
        if (p.bytes == answer) {
            FUZZ_CHECK(is_answer(p.kind), "an answer is read as one");
            found = true;
        }
        if (!is_answer(p.kind))
            FUZZ_CHECK(p.bytes.find(answer) == std::string::npos, "no key holds an answer");
    }
    FUZZ_CHECK(found && mixed_rest == whole_rest, "the answer is one piece of its own");

    // The keys left for the shell: characters, Enter and Backspace, in
    // order, from the pieces typed.
    std::string typed;
    for (const Piece& p : whole)
        if (p.kind == InputKind::character || p.kind == InputKind::editing_key) typed += p.bytes;
    FUZZ_CHECK(desktop::terminal::keys_to_leave(input) == typed,
               "the keys left are the characters and editing keys typed");

    // What an answer says stays in range.
    desktop::terminal::TerminalAnswers answers;
    for (const Piece& p : with_answer) {
        if (!is_answer(p.kind)) continue;
        desktop::terminal::take_answer(p.bytes, p.kind, answers);
        const int colours = desktop::terminal::colour_count_in_answer(p.bytes);
        FUZZ_CHECK(colours >= 0 && colours <= desktop::terminal::TRUE_COLOUR_COUNT,
                   "a colour count is 0 to 2^24");
        const desktop::terminal::ModeReport report = desktop::terminal::mode_in_report(p.bytes);
        FUZZ_CHECK(report.state >= 0 && report.state <= 4, "a mode's state is 0 to 4");
    }
    FUZZ_CHECK(
        answers.colour_count >= 0 && answers.colour_count <= desktop::terminal::TRUE_COLOUR_COUNT,
        "the answers' colour count is 0 to 2^24");
    return 0;
}
