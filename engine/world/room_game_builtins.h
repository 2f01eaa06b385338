// The room and game control entry points that compiled game code calls
// directly, and the end of the game with a return code. Main thread only.
#pragma once

class OvRValue;

// Unless the game-end scripts are running: writes "###game_end###<code>\n"
// with g_ReturnCode to the release console, then ends the game (the game-end
// scripts, once in the run, then the pending room becomes -100).
void EndGameWithCode();

// As room_goto_previous, room_goto_next, room_restart and game_restart.
void OvFRL_room_goto_previous();
void OvFRL_room_goto_next();
void OvFRL_room_restart();
void OvFRL_game_restart();
// As game_end: the first value, when given, becomes the return code.
void OvFRL_game_end(int argc, OvRValue** args);
