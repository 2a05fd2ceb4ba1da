# gone_signals: which look at a card's sysfs files tells first and cheapest
# that the kernel removed it: a pread of 4 bytes on a kept config
# descriptor, a stat of the device folder, a fresh open of resource2. Each
# is timed on the live device, then all are polled in turn while another
# process removes it; every one of them must end up telling.
source "$(dirname "$0")/../lib.sh" "$@"
card 3

guest_check() {
    local out rc
    out=$(timeout -s KILL 40 /usr/bin/python3 - "$CARD_DIR" "$(realpath "$CARD_DIR")" <<'PY'
import errno, os, subprocess, sys, threading, time
link, real = sys.argv[1], sys.argv[2]
config = os.open(link + "/config", os.O_RDONLY)

def pread_config():
    os.pread(config, 4, 0)

def stat_folder():
    os.stat(link)

def open_resource2():
    os.close(os.open(link + "/resource2", os.O_RDWR))

looks = {"pread on the kept config descriptor": pread_config,
         "stat of the device folder": stat_folder,
         "fresh open of resource2": open_resource2}
for name, look in looks.items():
    for _ in range(200):
        look()
    rounds = 2000
    start = time.perf_counter_ns()
    for _ in range(rounds):
        look()
    print(f"cost: {name}: {(time.perf_counter_ns() - start) / rounds / 1000:.1f} us")

told = {}
def remover():
    with open(real + "/remove", "w") as remove:
        remove.write("1")
removal = threading.Thread(target=remover)
start = time.perf_counter_ns()
removal.start()
round = 0
while len(told) < len(looks) and time.perf_counter_ns() - start < 10e9:
    round += 1
    for name, look in looks.items():
        if name in told:
            continue
        try:
            look()
        except OSError as error:
            told[name] = (round, (time.perf_counter_ns() - start) / 1000, errno.errorcode[error.errno])
removal.join()
done = (time.perf_counter_ns() - start) / 1000
print(f"the remove write returned after {done:.0f} us")
for name in looks:
    if name in told:
        round, at, code = told[name]
        print(f"tells: {name}: {code} at poll round {round}, {at:.0f} us after the remove write began")
    else:
        print(f"never told: {name}")
PY
)
    rc=$?
    echo "$out"
    expect_eq "the measurement's exit" "$rc" 0
    expect_in "a kept config descriptor tells" "$out" "tells: pread on the kept config descriptor: ENODEV"
    expect_in "the folder tells" "$out" "tells: stat of the device folder: ENOENT"
    expect_in "a fresh open of resource2 tells" "$out" "tells: fresh open of resource2: E"
}

check_main "$@"
