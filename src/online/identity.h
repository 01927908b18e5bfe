#pragma once
// What an update check says about the installation: a per-machine identifier and the OS text.
#include <QByteArray>
#include <QString>

// A stable identifier of this machine for this program, in GUID text form
// ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case, no braces). The freedesktop machine id is meant
// to stay on the machine, so it is never sent as it is: the identifier is derived from it the way
// systemd's sd_id128_get_machine_app_specific does. Empty when no machine id can be read
// (/etc/machine-id, else /var/lib/dbus/machine-id). Never raises.
QString GetMachineGuid();

// The derivation behind GetMachineGuid: HMAC-SHA-256 keyed by the 128-bit machine id over this
// program's fixed application id, the first 16 bytes made a version-4 UUID. `machineIdText` is the
// content of a machine-id file (32 hex digits, surrounding white space allowed); anything else gives
// empty.
QString AppSpecificMachineGuid(const QByteArray &machineIdText);

// The operating-system description sent with update checks, in the layout
// name " (Version " major "." minor ", Build " build ", " edition ")", for example
// "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)". The name is PRETTY_NAME
// of os-release, the numbers are the kernel release from uname. Never raises.
QString GetOSVersionString();

// The pieces of GetOSVersionString, for tests.
// PRETTY_NAME of an os-release file's content (quotes and escapes removed); else NAME; else "Linux".
QString osReleasePrettyName(const QByteArray &osRelease);
// The text from the OS name, the kernel release ("6.1.0-18-amd64") and the machine ("x86_64").
QString osVersionText(const QString &name, const QString &kernelRelease, const QString &machine);
