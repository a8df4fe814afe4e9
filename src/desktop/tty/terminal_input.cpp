#include "terminal_input.h"

#include <algorithm>
#include <vector>

namespace desktop::terminal {

namespace {

constexpr char ESCAPE = '\033';
// Parameters longer than this are no number an answer gives.
constexpr size_t MAX_PARAMETER_DIGITS = 6;
// Primary device attributes: the class of a VT220 and of all after it,
// whose further parameters each name an attribute; sixel graphics' one.
constexpr int FIRST_EXTENSIBLE_CLASS = 62;
constexpr int SIXEL_ATTRIBUTE = 4;

// The length of the UTF-8 character `lead` starts; 0 for a byte that
// starts none.
size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A UTF-8 character at the front of `bytes`, whose first byte is at least
// 0x80.
InputPiece utf8_piece(std::string_view bytes) {
    const size_t length = utf8_length(static_cast<unsigned char>(bytes[0]));
    if (length == 0) return {InputKind::control, 1};
    for (size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {InputKind::incomplete, bytes.size()};
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return {InputKind::control, 1};
    }
    return {InputKind::character, length};
}

InputPiece control_sequence(std::string_view bytes) {
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
    if (i == bytes.size()) return {InputKind::incomplete, i};
    // A byte that cannot end the sequence cuts it short, and is a piece of
    // its own.
    if (bytes[i] < 0x40 || bytes[i] > 0x7E) return {InputKind::key_sequence, i};
    const bool attributes = bytes[i] == 'c' && bytes[2] == '?';
    // No key sends an intermediate: `$ y` is a mode's report.
    const bool mode_report = bytes[i] == 'y' && bytes[i - 1] == '$';
    if (attributes) return {InputKind::device_attributes, i + 1};
    return {mode_report ? InputKind::mode_report : InputKind::key_sequence, i + 1};
}

// DCS, OSC, SOS, PM or APC: a string up to ST (ESC \\) or BEL. An Escape
// that does not start ST ends the string and starts the next piece.
InputPiece string_sequence(std::string_view bytes) {
    for (size_t i = 2; i < bytes.size(); ++i) {
        if (bytes[i] == '\a') return {InputKind::answer, i + 1};
        if (bytes[i] != ESCAPE) continue;
        if (i + 1 == bytes.size()) break;
        return {InputKind::answer, bytes[i + 1] == '\\' ? i + 2 : i};
    }
    return {InputKind::incomplete, bytes.size()};
}

InputPiece escape_piece(std::string_view bytes) {
    if (bytes.size() < 2) return {InputKind::incomplete, bytes.size()};
    switch (bytes[1]) {
        case '[':
            return control_sequence(bytes);
        case 'O':  // SS3: the keypad and F1 to F4 in some modes
            if (bytes.size() < 3) return {InputKind::incomplete, bytes.size()};
            return {InputKind::key_sequence, 3};
        case 'P':
        case ']':
        case 'X':
        case '^':
        case '_':
            return string_sequence(bytes);
        case ESCAPE:  // Escape pressed twice, or Alt with a sequence
            return {InputKind::key_sequence, 1};
        default:
            break;
    }
    // Alt+key: an Escape before the key's character.
    const InputPiece key = first_input_piece(bytes.substr(1));
    if (key.kind == InputKind::incomplete) return {InputKind::incomplete, bytes.size()};
    return {InputKind::key_sequence, 1 + key.length};
}

int parse_count(std::string_view digits) {
    int count = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9') return 0;
        count = std::min(count * 10 + (ch - '0'), TRUE_COLOUR_COUNT);
    }
    return count;
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// The text that hex digits spell; empty for anything else.
std::string from_hex(std::string_view hex) {
    std::string text;
    if (hex.size() % 2 != 0) return text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) return {};
        text += static_cast<char>(high * 16 + low);
    }
    return text;
}

// The numbers of a control sequence's parameters after its private marker
// `marker` (ESC [ marker ... final), an empty one as 0; none where the
// marker differs or a parameter is no number.
std::vector<int> parameters(std::string_view sequence, char marker) {
    std::vector<int> numbers;
    if (sequence.size() < 4 || sequence[2] != marker) return numbers;
    std::string_view rest = sequence.substr(3);
    // Up to the intermediates and the final byte.
    rest = rest.substr(0, rest.find_first_not_of("0123456789;"));
    while (true) {
        const size_t semicolon = rest.find(';');
        const std::string_view digits = rest.substr(0, semicolon);
        if (digits.size() > MAX_PARAMETER_DIGITS) return {};
        numbers.push_back(parse_count(digits));
        if (semicolon == std::string_view::npos) return numbers;
        rest.remove_prefix(semicolon + 1);
    }
}

}  // namespace

InputPiece first_input_piece(std::string_view bytes) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == ESCAPE) return escape_piece(bytes);
    if (first == '\r' || first == '\n' || first == 0x7F || first == '\b')
        return {InputKind::editing_key, 1};
    if (first < 0x20) return {InputKind::control, 1};
    if (first < 0x80) return {InputKind::character, 1};
    return utf8_piece(bytes);
}

std::string keys_to_leave(std::string_view bytes) {
    std::string keys;
    while (!bytes.empty()) {
        const InputPiece piece = first_input_piece(bytes);
        if (piece.kind == InputKind::character || piece.kind == InputKind::editing_key)
            keys.append(bytes.substr(0, piece.length));
        bytes.remove_prefix(piece.length);
    }
    return keys;
}

int colour_count_in_answer(std::string_view answer) {
    // Without the terminator: ST or BEL.
    if (answer.ends_with("\033\\"))
        answer.remove_suffix(2);
    else if (answer.ends_with('\a'))
        answer.remove_suffix(1);
    constexpr std::string_view SGR_ANSWER = "\033P1$r", CAPABILITY_ANSWER = "\033P1+r";
    if (answer.starts_with(SGR_ANSWER) && answer.ends_with('m')) {
        // Each colour as the terminal keeps it, in either notation.
        const std::string_view sgr = answer.substr(SGR_ANSWER.size());
        for (const std::string_view direct : {"38;2;", "38:2:"})
            if (sgr.find(direct) != std::string_view::npos) return TRUE_COLOUR_COUNT;
        for (const std::string_view indexed : {"38;5;", "38:5:"})
            if (sgr.find(indexed) != std::string_view::npos) return 256;
        return 0;
    }
    if (answer.starts_with(CAPABILITY_ANSWER)) {
        const std::string_view capability = answer.substr(CAPABILITY_ANSWER.size());
        const size_t equals = capability.find('=');
        if (equals == std::string_view::npos || from_hex(capability.substr(0, equals)) != "colors")
            return 0;
        return parse_count(from_hex(capability.substr(equals + 1)));
    }
    return 0;
}

bool sixel_in_device_attributes(std::string_view answer) {
    if (!answer.ends_with('c')) return false;
    const std::vector<int> numbers = parameters(answer, '?');
    if (numbers.empty() || numbers[0] < FIRST_EXTENSIBLE_CLASS) return false;
    return std::find(numbers.begin() + 1, numbers.end(), SIXEL_ATTRIBUTE) != numbers.end();
}

ModeReport mode_in_report(std::string_view answer) {
    if (!answer.ends_with("$y")) return {};
    const std::vector<int> numbers = parameters(answer, '?');
    // A state beyond the five a report has is no report.
    constexpr int LAST_STATE = 4;
    if (numbers.size() != 2 || numbers[1] > LAST_STATE) return {};
    return {numbers[0], numbers[1]};
}

void take_answer(std::string_view piece, InputKind kind, TerminalAnswers& answers) {
    switch (kind) {
        case InputKind::answer:
            answers.colour_count = std::max(answers.colour_count, colour_count_in_answer(piece));
            break;
        case InputKind::device_attributes:
            answers.sixel = answers.sixel || sixel_in_device_attributes(piece);
            break;
        case InputKind::mode_report: {
            // Set or reset: the terminal knows the mode and follows it. Not
            // known, or fixed, and it would do nothing with it.
            const ModeReport report = mode_in_report(piece);
            if (report.mode == SYNCHRONIZED_OUTPUT_MODE && (report.state == 1 || report.state == 2))
                answers.synchronized_output = true;
            break;
        }
        default:
            break;
    }
}

}  // namespace desktop::terminal
