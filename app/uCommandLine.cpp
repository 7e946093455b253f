#include "uCommandLine.h"

QString UsageText()
{
    return QStringLiteral(
        "    nivora-migration                      the wizard (a first argument \"/log\" keeps the answers)\n"
        "    nivora-migration --version            print the four-part version and exit 0\n"
        "    nivora-migration --help               print usage and exit 0\n"
        "    nivora-migration --batch OPTIONS      run a migration without windows\n"
        "    nivora-migration --preview DIR OPTIONS\n"
        "                                          write each data document to DIR/<module key>.xml,\n"
        "                                          exactly the bytes a run would send but with an empty\n"
        "                                          authkey, without connecting or logging in (the jobs\n"
        "                                          run as in a real run, so order archives are unpacked\n"
        "                                          and packed again; no user or password needed)\n"
        "\n"
        "    OPTIONS\n"
        "      --user NAME             online user name (required with --batch)\n"
        "      --password-file FILE    the password is the file's first line without its line end\n"
        "                              (LF or CR LF);\n"
        "                              \"-\" reads it from standard input; else NIVORA_PASSWORD is used\n"
        "      --customers LIST        \"all\" (default) or customer numbers separated by commas, used\n"
        "                              in the order of the installation's list\n"
        "      --kinds LIST            \"all\" (default: every kind this edition enables) or module keys\n"
        "                              separated by commas (extart, templates, inventory, archive),\n"
        "                              used in the registry's order\n"
        "      --scanner-serial HEX    send this serial number with the login (16 hexadecimal digits,\n"
        "                              either case, sent in capitals)\n"
        "      --read-scanner          read the serial number from the configured scanner first; if\n"
        "                              the read fails, nothing is sent and the exit code is 1\n"
        "      --log                   keep each server answer as \"/log\" does\n"
        "      --open-browser          after a successful run, open the public page with the session\n"
        "                              as the main window's \"Ja\" does\n");
}
