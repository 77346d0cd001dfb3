// A stand-in for the game's client: served as the client archive and launched for real by the tests.
// It reports what it was started with, writes graded console lines, and then does what the file
// "e2e-behaviour.txt" in its working folder says: "exit N", "crash" or "wait".
package vorn.e2e;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

public final class Game {
    public static void main(String[] args) throws Exception {
        Path here = Path.of("").toAbsolutePath();
        Files.write(here.resolve("e2e-args.txt"), Arrays.asList(args), StandardCharsets.UTF_8);
        List<String> list = Arrays.asList(args);
        int at = list.indexOf("--accessToken");
        String token = at >= 0 && at + 1 < args.length ? args[at + 1] : "";

        System.out.println("[main/INFO]: Game started in " + here.getFileName());
        System.out.println("[main/INFO]: Session token " + token);
        System.out.println("[main/WARN]: A warning line");
        System.out.println("[main/ERROR]: An error line");
        String[] natives = new File(System.getProperty("java.library.path")).list();
        Arrays.sort(natives);
        System.out.println("[main/INFO]: Natives " + String.join(",", natives));
        System.out.println("[main/INFO]: Loader " + System.getProperty("vorn.e2e.loader", "none"));
        String[] mods = here.resolve("mods").toFile().list();
        Arrays.sort(mods);
        System.out.println("[main/INFO]: Mods " + String.join(",", mods));
        System.err.println("A line on standard error");
        System.out.flush();

        String behaviour = Files.readString(here.resolve("e2e-behaviour.txt")).trim();
        if (behaviour.startsWith("exit ")) {
            System.exit(Integer.parseInt(behaviour.substring(5)));
        } else if (behaviour.equals("crash")) {
            Files.createDirectories(here.resolve("crash-reports"));
            Files.writeString(here.resolve("crash-reports/crash-2026-03-01_12.00.00-client.txt"),
                    "---- Minecraft Crash Report ----\nDescription: Rendering overlay\n");
            Files.writeString(here.resolve("logs/latest.log"), "[main/INFO]: start\n[main/ERROR]: boom\n");
            System.exit(1);
        } else {
            System.out.println("[main/INFO]: Waiting to be stopped");
            System.out.flush();
            Thread.sleep(120_000);
        }
    }
}
