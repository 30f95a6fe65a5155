// The LPR client's failure codes, in one list for both libraries: the connection layer's,
// whose texts both string tables hold under the same numbers, and the network provider's
// own, whose texts only its table holds.
#pragma once

namespace kvt::lpr {

enum LprCode : int {
    lpr_ok = 0,
    lpr_no_memory = 257,
    lpr_cannot_lock = 258,
    lpr_unresolved = 259,
    lpr_no_socket = 260,
    lpr_cancelled = 261,
    lpr_cannot_connect = 262,
    lpr_not_connected = 263,
    lpr_bad_queue = 264,
    lpr_bad_job = 265,
    lpr_spool_write = 272,
    lpr_spool_create = 273,
    lpr_bad_queue_name = 274,
    lpr_no_tcpip = 275,
    lpr_no_local_address = 276,
    lpr_no_local_host = 277,

    // The network provider's queue queries.
    np_cannot_send = 768,
    np_exec_rejected = 769,
    np_cannot_reach = 770,
    np_no_queues = 771,
    np_send_failed = 773,
    np_no_list_command = 774,
    np_cancelled = 1202, // ERROR_CANCELLED as the router knows it
    np_dialog_cancelled = 1223,
};

} // namespace kvt::lpr
