// The interactive programs end every pass with this question.
#pragma once

#include "common/input.h"

#include <cstdio>

// Discards the rest of the current input line, asks whether to go on, and
// reads one character. Gives 1 for "n": the rest of that line stays unread
// for the next pass. Anything else, the end of input included, says goodbye
// and gives 0.
inline int continue_or_quit() {
    discard_line();
    std::fputs("\nMöchten sie weiter machen oder abbrechen? [(n)ext|(q)uit] ", stdout);
    if (read_answer_char() == 'n')
        return 1;
    std::puts("Byebye..");
    return 0;
}
