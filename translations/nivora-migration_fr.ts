<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="de">
<context>
    <name>TAnswerLog</name>
    <message>
        <source>Die Antwortdatei %1 kann nicht angelegt werden: %2</source>
        <translation>Le fichier de réponse %1 ne peut pas être créé : %2</translation>
    </message>
    <message>
        <source>Die Antwortdatei %1 kann nicht geleert werden: %2</source>
        <translation>Le fichier de réponse %1 ne peut pas être vidé : %2</translation>
    </message>
    <message>
        <source>Die Antwortdatei %1 kann nicht geschrieben werden: %2</source>
        <translation>Le fichier de réponse %1 ne peut pas être écrit : %2</translation>
    </message>
</context>
<context>
    <name>TBatch</name>
    <message>
        <source>Der Kundenordner %1 wurde ausgelassen, weil sein Name kein gültiges UTF-8 ist.</source>
        <translation>Le dossier client %1 a été omis, car son nom n&apos;est pas un UTF-8 valide.</translation>
    </message>
</context>
<context>
    <name>TConfiguration</name>
    <message>
        <source>Die eingebettete Konfiguration %1 fehlt.</source>
        <translation>La configuration intégrée %1 manque.</translation>
    </message>
    <message>
        <source>Die Datei %1 aus NIVORA_MIGRATION_CONFIG ist keine gewöhnliche Datei.</source>
        <translation>Le fichier %1 de NIVORA_MIGRATION_CONFIG n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Die Datei %1 aus NIVORA_MIGRATION_CONFIG kann nicht gelesen werden: %2</source>
        <translation>Le fichier %1 de NIVORA_MIGRATION_CONFIG ne peut pas être lu : %2</translation>
    </message>
</context>
<context>
    <name>TCredManager</name>
    <message>
        <source>Der Migrationsassistent benötigt jetzt Ihren %1 Benutzernamen und das Kennwort.</source>
        <translation>L&apos;assistant de migration requiert votre nom d&apos;utilisateur et votre mot de passe %1.</translation>
    </message>
</context>
<context>
    <name>TDataSize</name>
    <message>
        <source>%1,%2 KB</source>
        <translation>%1,%2&#x202f;Ko</translation>
    </message>
    <message>
        <source>%1,%2 MB</source>
        <translation>%1,%2&#x202f;Mo</translation>
    </message>
    <message>
        <source>%1,%2 GB</source>
        <translation>%1,%2&#x202f;Go</translation>
    </message>
    <message>
        <source>%1,%2 TB</source>
        <translation>%1,%2&#x202f;To</translation>
    </message>
    <message numerus="yes">
        <source>%n Byte</source>
        <translation>
            <numerusform>%n&#x202f;octet</numerusform>
            <numerusform>%n&#x202f;octets</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TDatabase</name>
    <message>
        <source>Die Datenbank %1 kann nicht gelesen werden (SQLite-Fehler %2).</source>
        <translation>La base de données %1 ne peut pas être lue (erreur SQLite %2).</translation>
    </message>
    <message>
        <source>Die Datenbank %1 ist keine gewöhnliche Datei.</source>
        <translation>La base de données %1 n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Die Datenbank %1 ist beschädigt (SQLite-Prüfung: %2).</source>
        <translation>La base de données %1 est endommagée (contrôle SQLite : %2).</translation>
    </message>
    <message>
        <source>Die Datenbank %1 kann nicht geöffnet werden: %2</source>
        <translation>La base de données %1 ne peut pas être ouverte : %2</translation>
    </message>
    <message>
        <source>Die Datenbank %1 kann nicht geöffnet werden (SQLite-Fehler %2).</source>
        <translation>La base de données %1 ne peut pas être ouverte (erreur SQLite %2).</translation>
    </message>
    <message>
        <source>Die Datenbank %1 enthält einen unterbrochenen Schreibvorgang (hot journal), der in einem schreibgeschützten Ordner nicht rückgängig gemacht werden kann; öffnen Sie sie einmal dort, wo sie geschrieben werden darf (SQLite-Fehler %2).</source>
        <translation>La base de données %1 contient une écriture interrompue (hot journal) qui ne peut pas être annulée dans un dossier protégé en écriture ; ouvrez-la une fois là où elle peut être écrite (erreur SQLite %2).</translation>
    </message>
    <message>
        <source>Die Datenbank %1 ist im WAL-Modus und kann in einem schreibgeschützten Ordner ohne ihre -shm-Datei nicht gelesen werden; öffnen Sie sie einmal dort, wo sie geschrieben werden darf (SQLite-Fehler %2).</source>
        <translation>La base de données %1 est en mode WAL et ne peut pas être lue dans un dossier protégé en écriture sans son fichier -shm ; ouvrez-la une fois là où elle peut être écrite (erreur SQLite %2).</translation>
    </message>
    <message>
        <source>Den Datenbankordner %1 gibt es nicht</source>
        <translation>Le dossier de base de données %1 n’existe pas</translation>
    </message>
    <message>
        <source>Im Ordner %1 liegt keine Datenbank</source>
        <translation>Le dossier %1 ne contient aucune base de données</translation>
    </message>
    <message>
        <source>Die Datenbankdatei %1 kann nicht eingebunden werden: %2</source>
        <translation>Le fichier de base de données %1 ne peut pas être attaché : %2</translation>
    </message>
</context>
<context>
    <name>TDbQuery</name>
    <message>
        <source>Die Tabelle %1 im Ordner %2 kann nicht benutzt werden: %3</source>
        <translation>La table %1 du dossier %2 est inutilisable : %3</translation>
    </message>
</context>
<context>
    <name>TDirListing</name>
    <message>
        <source>Der Ordner %1 kann nicht gelesen werden: %2</source>
        <translation>Le dossier %1 ne peut pas être lu : %2</translation>
    </message>
</context>
<context>
    <name>TGuard</name>
    <message>
        <source>%1 wird bereits ausgeführt. Bitte beenden Sie %2, um die Migration durchzuführen</source>
        <translation>%1 est déjà en cours d&apos;exécution. Veuillez quitter %2 pour effectuer la migration</translation>
    </message>
</context>
<context>
    <name>TJob</name>
    <message>
        <source>Verbindung trennen</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Verbindung herstellen</source>
        <translation>Établir la connexion</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Trennen</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Einwahl</source>
        <translation>Numérotation</translation>
    </message>
    <message>
        <source>Das Wechseln in den Online-Modus ist fehlgeschlagen</source>
        <translation>Le passage en mode en ligne a échoué</translation>
    </message>
    <message>
        <source>Beim Lesen der lokalen Daten ist ein Fehler aufgetreten. Es wurden keine Daten übertragen.<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>Une erreur s&apos;est produite lors de la lecture des données locales. Aucune donnée n&apos;a été transférée.<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>Unbekannter Fehler</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>TJobArchive</name>
    <message>
        <source>Die Aufträge des Archivs %1 sind zusammen größer als %2 Byte (NIVORA_ARCHIVE_MAX_MIB)</source>
        <translation>Les commandes de l&apos;archive %1 dépassent ensemble %2 octets (NIVORA_ARCHIVE_MAX_MIB)</translation>
    </message>
</context>
<context>
    <name>TJobDataUpload</name>
    <message>
        <source>Archiv übertragen...</source>
        <translation>Transfert de l&apos;archive...</translation>
    </message>
    <message>
        <source>Fremdartikel übertragen...</source>
        <translation>Transfert des articles externes...</translation>
    </message>
    <message>
        <source>Inventar übertragen...</source>
        <translation>Transfert de l&apos;inventaire...</translation>
    </message>
    <message>
        <source>Vorlagen übertragen...</source>
        <translation>Transfert des modèles...</translation>
    </message>
    <message>
        <source>Lese Archiv von Kunde:</source>
        <translation>Lecture de l&apos;archive du client :</translation>
    </message>
    <message>
        <source>Lese Lieferant: </source>
        <translation>Lecture du fournisseur : </translation>
    </message>
    <message>
        <source>Lagerorte für Kunde: </source>
        <translation>Emplacements du client : </translation>
    </message>
    <message>
        <source>Inventare für Kunde: </source>
        <translation>Inventaires du client : </translation>
    </message>
    <message>
        <source>Lese Vorlagen von Kunde: </source>
        <translation>Lecture des modèles du client : </translation>
    </message>
    <message>
        <source>Die Datei %1 wurde als %2 ins Archiv %3 gepackt, weil es schon einen Eintrag dieses Namens hat.</source>
        <translation>Le fichier %1 a été ajouté à l&apos;archive %3 sous le nom %2, car elle contient déjà une entrée de ce nom.</translation>
    </message>
    <message>
        <source>Auftrag %1: Element &lt;%2&gt; ausgelassen, weil sein Name in XML nicht erlaubt ist.</source>
        <translation>Commande %1 : élément &lt;%2&gt; omis, car son nom n&apos;est pas autorisé en XML.</translation>
    </message>
    <message>
        <source>Die Datei %1 wurde ausgelassen, weil sie keine gewöhnliche Datei ist.</source>
        <translation>Le fichier %1 a été omis, car ce n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Die Datei %1 wurde ausgelassen, weil sie nicht gelesen werden kann: %2</source>
        <translation>Le fichier %1 a été omis, car il ne peut pas être lu : %2</translation>
    </message>
    <message numerus="yes">
        <source>Kunde %1: %n Zeile der Tabelle &quot;%2&quot; ausgelassen, weil ein Wert nicht gelesen werden kann.</source>
        <translation>
            <numerusform>Client %1 : %n ligne de la table &quot;%2&quot; omise, car une valeur ne peut pas être lue.</numerusform>
            <numerusform>Client %1 : %n lignes de la table &quot;%2&quot; omises, car une valeur ne peut pas être lue.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Kunde %1: %n Zeilen der Tabelle &quot;%2&quot; ausgelassen, weil ein Wert nicht gelesen werden kann.</source>
        <translation>
            <numerusform>Client %1 : %n ligne de la table &quot;%2&quot; omise, car une valeur ne peut pas être lue.</numerusform>
            <numerusform>Client %1 : %n lignes de la table &quot;%2&quot; omises, car une valeur ne peut pas être lue.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TJobInternetData</name>
    <message>
        <source>Der Server hat Benutzernamen oder Kennwort nicht akzeptiert</source>
        <translation>Le serveur n&apos;a pas accepté le nom d&apos;utilisateur ou le mot de passe</translation>
    </message>
    <message>
        <source>Suche Server...</source>
        <translation>Recherche du serveur...</translation>
    </message>
    <message>
        <source>Kontaktiere Server...</source>
        <translation>Contact avec le serveur...</translation>
    </message>
    <message>
        <source>Sende Daten an den Server...</source>
        <translation>Envoi des données au serveur...</translation>
    </message>
    <message>
        <source>Warte auf Antwort...</source>
        <translation>Attente de la réponse...</translation>
    </message>
    <message>
        <source>Sende Daten an Server</source>
        <translation>Envoi des données au serveur</translation>
    </message>
    <message>
        <source>Sie haben sich entschieden, nicht online zu gehen. Die Kommunikation mit dem Bestellserver ist nicht möglich</source>
        <translation>Vous avez choisi de ne pas passer en ligne. La communication avec le serveur de commande n&apos;est pas possible</translation>
    </message>
    <message>
        <source>Beim Versuch, den Bestellserver zu kontaktieren, ist der HTTP <byte value="xd"/>
Protokollfehler %1 aufgetreten.<byte value="xd"/>
<byte value="xd"/>
Dies tritt in der Regel nur bei einer Störung des Servers auf.<byte value="xd"/>
Bitte versuchen Sie es später erneut.</source>
        <translation>Lors de la tentative de contact avec le serveur de commande, l&apos;erreur de protocole HTTP <byte value="xd"/>
%1 s&apos;est produite.<byte value="xd"/>
<byte value="xd"/>
Cela ne se produit en général qu&apos;en cas de panne du serveur.<byte value="xd"/>
Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>Ein Verbindungsfehler ist aufgetreten: <byte value="xd"/>
<byte value="xd"/>
%1: %2<byte value="xd"/>
Stellen Sie sicher, dass eine Verbindung zum Internet besteht, indem <byte value="xd"/>
Sie z.B. mit einem Webbrowser eine Website besuchen.</source>
        <translation>Une erreur de connexion s&apos;est produite : <byte value="xd"/>
<byte value="xd"/>
%1: %2<byte value="xd"/>
Assurez-vous qu&apos;une connexion à Internet existe, <byte value="xd"/>
par exemple en visitant un site web avec un navigateur.</translation>
    </message>
    <message>
        <source>Ein unbekannter Verbindungsfehler ist aufgetreten. Versuchen Sie es später erneut(</source>
        <translation>Une erreur de connexion inconnue s&apos;est produite. Veuillez réessayer plus tard (</translation>
    </message>
    <message>
        <source>Fehler beim Auswerten der Antwort des Servers: </source>
        <translation>Erreur lors de l&apos;évaluation de la réponse du serveur : </translation>
    </message>
    <message>
        <source>Die Anmeldung am Proxy-Server wurde abgebrochen. Ohne sie ist keine Verbindung zum Bestellserver möglich.</source>
        <translation>La connexion au serveur proxy a été annulée. Sans elle, aucune connexion au serveur de commandes n&apos;est possible.</translation>
    </message>
    <message>
        <source>Dieses Programm wurde ohne die Adresse eines Bestellservers gebaut: %1 ist ein Platzhalter, der nie erreichbar ist.<byte value="xd"/>
<byte value="xd"/>
Die Adresse wird beim Bauen gesetzt (cmake -DNV_SERVER_HOST=Host) oder für einen Lauf in einer Konfigurationsdatei, die die Umgebungsvariable NIVORA_MIGRATION_CONFIG nennt.</source>
        <translation>Ce programme a été compilé sans l&apos;adresse d&apos;un serveur de commande : %1 est un nom réservé qui n&apos;est jamais joignable.<byte value="xd"/>
<byte value="xd"/>
L&apos;adresse se fixe à la compilation (cmake -DNV_SERVER_HOST=hôte) ou, pour une exécution, dans un fichier de configuration désigné par la variable d&apos;environnement NIVORA_MIGRATION_CONFIG.</translation>
    </message>
    <message>
        <source>die Antwort ist länger als %1 MiB</source>
        <translation>la réponse dépasse %1 Mio</translation>
    </message>
    <message>
        <source>Fehlerantwort ohne das Element &quot;type&quot;</source>
        <translation>réponse d&apos;erreur sans l&apos;élément « type »</translation>
    </message>
    <message>
        <source>Fehlerantwort ohne das Element &quot;cause&quot;</source>
        <translation>réponse d&apos;erreur sans l&apos;élément « cause »</translation>
    </message>
</context>
<context>
    <name>TJobLogin</name>
    <message>
        <source>Der Server hat eine ungültige Antwort gegeben. Bitte versuchen Sie es später erneut</source>
        <translation>Le serveur a donné une réponse non valide. Veuillez réessayer plus tard</translation>
    </message>
</context>
<context>
    <name>TJobRegistration</name>
    <message>
        <source>Archiv</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Fremdartikel</source>
        <translation>Articles externes</translation>
    </message>
    <message>
        <source>Inventar</source>
        <translation>Inventaire</translation>
    </message>
    <message>
        <source>Vorlagen</source>
        <translation>Modèles</translation>
    </message>
</context>
<context>
    <name>TMigrationRun</name>
    <message>
        <source>Die Installation enthält keine Kundennummer, mit der das Programm arbeiten kann (%1).</source>
        <translation>L&apos;installation ne contient aucun numéro de client avec lequel le programme peut travailler (%1).</translation>
    </message>
    <message>
        <source> Der Ordner ist schreibgeschützt.</source>
        <translation> Le dossier est protégé en écriture.</translation>
    </message>
    <message>
        <source>Die Seite %1 konnte nicht im Webbrowser geöffnet werden.</source>
        <translation>La page %1 n&apos;a pas pu être ouverte dans le navigateur web.</translation>
    </message>
    <message>
        <source>Der Kundenordner %1 wurde ausgelassen, weil sein Name kein gültiges UTF-8 ist.</source>
        <translation>Le dossier client %1 a été omis, car son nom n&apos;est pas un UTF-8 valide.</translation>
    </message>
    <message numerus="yes">
        <source> %n Kundenordner ist schreibgeschützt; das Programm braucht Schreibrechte, weil es die Auftragsarchive neu packt.</source>
        <translation>
            <numerusform> %n dossier de client est protégé en écriture ; le programme a besoin du droit d&apos;écriture, car il recompresse les archives des commandes.</numerusform>
            <numerusform> %n dossiers de client sont protégés en écriture ; le programme a besoin du droit d&apos;écriture, car il recompresse les archives des commandes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n Kundenordner sind schreibgeschützt; das Programm braucht Schreibrechte, weil es die Auftragsarchive neu packt.</source>
        <translation>
            <numerusform> %n dossier de client est protégé en écriture ; le programme a besoin du droit d&apos;écriture, car il recompresse les archives des commandes.</numerusform>
            <numerusform> %n dossiers de client sont protégés en écriture ; le programme a besoin du droit d&apos;écriture, car il recompresse les archives des commandes.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TOrderArchive</name>
    <message>
        <source>Das Archiv %1 ist schreibgeschützt oder keine Datei</source>
        <translation>L&apos;archive %1 est protégée en écriture ou n&apos;est pas un fichier</translation>
    </message>
    <message>
        <source>Der Ordner des Archivs %1 ist schreibgeschützt</source>
        <translation>Le dossier de l&apos;archive %1 est protégé en écriture</translation>
    </message>
    <message>
        <source>Der Entpackordner %1 ist eine Verknüpfung oder kein Ordner</source>
        <translation>Le dossier de décompression %1 est un lien ou n&apos;est pas un dossier</translation>
    </message>
    <message>
        <source>Die Datei %1 ist größer als die %2 Byte, die eine Auftragsdatei haben darf</source>
        <translation>Le fichier %1 dépasse les %2 octets permis pour un fichier de commande</translation>
    </message>
</context>
<context>
    <name>TReadProgressForm</name>
    <message>
        <source>Reading Data...</source>
        <translation>Lecture des données...</translation>
    </message>
    <message>
        <source>Communicating with your pen. Please be patient...</source>
        <translation>Communication avec votre lecteur. Veuillez patienter...</translation>
    </message>
</context>
<context>
    <name>TScannerManager</name>
    <message>
        <source>(kein Scanner eingetragen)</source>
        <translation>(aucun lecteur configuré)</translation>
    </message>
</context>
<context>
    <name>TTempFile</name>
    <message>
        <source>Im Ordner %2 kann keine temporäre Datei %1XXXXXX angelegt werden: %3</source>
        <translation>Impossible de créer le fichier temporaire %1XXXXXX dans le dossier %2 : %3</translation>
    </message>
</context>
<context>
    <name>TWinInetTransfer</name>
    <message>
        <source>Die Zeit für die Verbindung zum Server ist abgelaufen</source>
        <translation>Le délai de connexion au serveur est écoulé</translation>
    </message>
    <message>
        <source>Der Name des Servers konnte nicht aufgelöst werden</source>
        <translation>Le nom du serveur n&apos;a pas pu être résolu</translation>
    </message>
    <message>
        <source>Es konnte keine Verbindung mit dem Server hergestellt werden</source>
        <translation>Aucune connexion au serveur n&apos;a pu être établie</translation>
    </message>
    <message>
        <source>Die Verbindung mit dem Server wurde abgebrochen</source>
        <translation>La connexion au serveur a été interrompue</translation>
    </message>
    <message>
        <source>Die Verbindung mit dem Server wurde zurückgesetzt</source>
        <translation>La connexion au serveur a été réinitialisée</translation>
    </message>
    <message>
        <source>Die Verbindung mit dem Internet wurde getrennt</source>
        <translation>La connexion à Internet a été coupée</translation>
    </message>
    <message>
        <source>Die Antwort des Servers ist länger als %1 MiB; die Übertragung wurde beendet</source>
        <translation>La réponse du serveur dépasse %1 Mio ; le transfert a été interrompu</translation>
    </message>
    <message>
        <source>Die Antwort des Servers hat eine zu lange Kopfzeile</source>
        <translation>La réponse du serveur contient une ligne d&apos;en-tête trop longue</translation>
    </message>
    <message>
        <source>Die Vorschau %1 kann nicht geschrieben werden: %2</source>
        <translation>L’aperçu %1 ne peut pas être écrit : %2</translation>
    </message>
    <message>
        <source>Die Vorschau %1 ist eine symbolische Verknüpfung; sie wird nicht überschrieben</source>
        <translation>L’aperçu %1 est un lien symbolique ; il n’est pas écrasé</translation>
    </message>
    <message>
        <source>Die Vorschau %1 ist keine gewöhnliche Datei; sie wird nicht überschrieben</source>
        <translation>L’aperçu %1 n’est pas un fichier ordinaire ; il n’est pas écrasé</translation>
    </message>
    <message>
        <source>Die Vorschau %1 ist schreibgeschützt</source>
        <translation>L’aperçu %1 est protégé en écriture</translation>
    </message>
</context>
<context>
    <name>TXmlReader</name>
    <message>
        <source>kein Dokumentelement</source>
        <translation>aucun élément racine</translation>
    </message>
    <message>
        <source>zu wenig Speicher</source>
        <translation>mémoire insuffisante</translation>
    </message>
    <message>
        <source>unbekannte Markierung</source>
        <translation>balise inconnue</translation>
    </message>
    <message>
        <source>fehlerhafte Verarbeitungsanweisung</source>
        <translation>instruction de traitement incorrecte</translation>
    </message>
    <message>
        <source>fehlerhafter Kommentar</source>
        <translation>commentaire incorrect</translation>
    </message>
    <message>
        <source>fehlerhafter CDATA-Abschnitt</source>
        <translation>section CDATA incorrecte</translation>
    </message>
    <message>
        <source>fehlerhafte Dokumenttyp-Deklaration</source>
        <translation>déclaration de type de document incorrecte</translation>
    </message>
    <message>
        <source>fehlerhafter Text</source>
        <translation>texte incorrect</translation>
    </message>
    <message>
        <source>fehlerhaftes Start-Tag</source>
        <translation>balise ouvrante incorrecte</translation>
    </message>
    <message>
        <source>fehlerhaftes Attribut</source>
        <translation>attribut incorrect</translation>
    </message>
    <message>
        <source>fehlerhaftes End-Tag</source>
        <translation>balise fermante incorrecte</translation>
    </message>
    <message>
        <source>End-Tag und Start-Tag passen nicht zusammen</source>
        <translation>les balises ouvrante et fermante ne correspondent pas</translation>
    </message>
    <message>
        <source>Lesefehler</source>
        <translation>erreur de lecture</translation>
    </message>
    <message>
        <source>%1 bei Byte %2</source>
        <translation>%1 à l&apos;octet %2</translation>
    </message>
    <message>
        <source>Text außerhalb des Dokumentelements</source>
        <translation>texte en dehors de l&apos;élément racine</translation>
    </message>
    <message>
        <source>mehr als ein Dokumentelement</source>
        <translation>plus d&apos;un élément racine</translation>
    </message>
</context>
<context>
    <name>TZipHelper</name>
    <message>
        <source>Das Archiv %1 ist keine gewöhnliche Datei.</source>
        <translation>L&apos;archive %1 n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Das Archiv %1 kann nicht geöffnet werden: %2</source>
        <translation>L&apos;archive %1 ne peut pas être ouverte : %2</translation>
    </message>
    <message>
        <source>Das Archiv %1 kann nicht geöffnet werden (libzip-Fehler %2).</source>
        <translation>L&apos;archive %1 ne peut pas être ouverte (erreur libzip %2).</translation>
    </message>
    <message>
        <source>einen Ordner braucht, wo das Archiv eine Datei hat</source>
        <translation>exige un dossier là où l&apos;archive a un fichier</translation>
    </message>
    <message>
        <source>durch eine symbolische Verknüpfung geschrieben würde</source>
        <translation>serait écrite à travers un lien symbolique</translation>
    </message>
    <message>
        <source>einen Ordner braucht, wo eine Datei liegt</source>
        <translation>exige un dossier là où se trouve un fichier</translation>
    </message>
    <message>
        <source>%1 (libzip-Fehler %2).</source>
        <translation>%1 (erreur libzip %2).</translation>
    </message>
    <message>
        <source>%1 kann nicht aus dem Archiv %2 entpackt werden</source>
        <translation>%1 ne peut pas être décompressé de l&apos;archive %2</translation>
    </message>
    <message>
        <source>keinen Namen hat</source>
        <translation>n&apos;a pas de nom</translation>
    </message>
    <message>
        <source>ein absoluter Pfad ist</source>
        <translation>est un chemin absolu</translation>
    </message>
    <message>
        <source>einen umgekehrten Schrägstrich enthält</source>
        <translation>contient une barre oblique inverse</translation>
    </message>
    <message>
        <source>ein Laufwerk nennt</source>
        <translation>désigne un lecteur</translation>
    </message>
    <message>
        <source>ein Nullzeichen enthält</source>
        <translation>contient un caractère nul</translation>
    </message>
    <message>
        <source>aus dem Ordner hinausführt</source>
        <translation>sort du dossier</translation>
    </message>
    <message>
        <source>einen Namen trägt, den das Programm für seine eigenen temporären Dateien vorbehält</source>
        <translation>porte un nom que le programme réserve à ses propres fichiers temporaires</translation>
    </message>
    <message>
        <source>den Entpackordner selbst nennt</source>
        <translation>désigne le dossier de décompression lui-même</translation>
    </message>
    <message>
        <source>eine symbolische Verknüpfung ist</source>
        <translation>est un lien symbolique</translation>
    </message>
    <message>
        <source>keine gewöhnliche Datei ist</source>
        <translation>n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>Ein Eintrag des Archivs %1 kann nicht gelesen werden</source>
        <translation>Une entrée de l&apos;archive %1 ne peut pas être lue</translation>
    </message>
    <message>
        <source>verschlüsselt ist</source>
        <translation>est chiffrée</translation>
    </message>
    <message>
        <source>entpackt %1 Byte groß wäre, mehr als die %2 Byte, die eine Auftragsdatei haben darf</source>
        <translation>ferait %1 octets une fois décompressée, plus que les %2 octets permis pour un fichier de commande</translation>
    </message>
    <message>
        <source>Das Archiv %1 enthält den Eintrag %2, der %3; es wurde nichts entpackt.</source>
        <translation>L&apos;archive %1 contient l&apos;entrée %2, qui %3 ; rien n&apos;a été décompressé.</translation>
    </message>
    <message>
        <source>Ein Eintragsname des Archivs %1 kann nicht gelesen werden</source>
        <translation>Un nom d&apos;entrée de l&apos;archive %1 ne peut pas être lu</translation>
    </message>
    <message>
        <source>Das Archiv %1 kann nicht geschrieben werden</source>
        <translation>L&apos;archive %1 ne peut pas être écrite</translation>
    </message>
    <message>
        <source>Das Archiv %1 kann nicht gelesen werden</source>
        <translation>L&apos;archive %1 ne peut pas être lue</translation>
    </message>
    <message>
        <source>dieselbe Datei nennt wie der Eintrag %1</source>
        <translation>désigne le même fichier que l&apos;entrée %1</translation>
    </message>
    <message>
        <source>etwas überschriebe, das keine Datei ist</source>
        <translation>écraserait quelque chose qui n&apos;est pas un fichier</translation>
    </message>
    <message>
        <source>Der Eintrag %1 des Archivs %2 ist entpackt größer als %3 Byte, die Grenze für eine Auftragsdatei.</source>
        <translation>L&apos;entrée %1 de l&apos;archive %2 dépasse une fois décompressée %3 octets, la limite pour un fichier de commande.</translation>
    </message>
</context>
<context>
    <name>TZipRebuild</name>
    <message>
        <source>Der Ordner %1 kann nicht in das Archiv %2 aufgenommen werden</source>
        <translation>Le dossier %1 ne peut pas être ajouté à l&apos;archive %2</translation>
    </message>
    <message>
        <source>Die Datei %1 kann nicht in das Archiv %2 aufgenommen werden</source>
        <translation>Le fichier %1 ne peut pas être ajouté à l&apos;archive %2</translation>
    </message>
    <message>
        <source>Im Ordner %2 ist zu wenig Platz für %1: %3 Byte nötig, %4 Byte frei</source>
        <translation>Place insuffisante dans le dossier %2 pour %1 : %3 octets nécessaires, %4 octets libres</translation>
    </message>
    <message>
        <source>Das neue Archiv %1 kann nicht zurückgelesen werden</source>
        <translation>La nouvelle archive %1 ne peut pas être relue</translation>
    </message>
    <message>
        <source>Das neue Archiv %1 kann nicht geschrieben werden: %2</source>
        <translation>La nouvelle archive %1 ne peut pas être écrite : %2</translation>
    </message>
    <message>
        <source>Der Ordner %1 kann nicht entfernt werden: %2</source>
        <translation>Le dossier %1 ne peut pas être supprimé : %2</translation>
    </message>
    <message>
        <source>Das Archiv %1 kann nicht gelöscht werden: %2</source>
        <translation>L&apos;archive %1 ne peut pas être supprimée : %2</translation>
    </message>
    <message>
        <source>Das neue Archiv %1 enthält nicht jeden Eintrag des alten Archivs und jede Datei seines Entpackordners; das alte Archiv bleibt</source>
        <translation>La nouvelle archive %1 ne contient pas chaque entrée de l&apos;ancienne archive et chaque fichier de son dossier de décompression ; l&apos;ancienne archive est conservée</translation>
    </message>
    <message>
        <source>Neben %1 kann keine Datei angelegt werden: %2</source>
        <translation>Aucun fichier ne peut être créé à côté de %1 : %2</translation>
    </message>
    <message>
        <source>Das neue Archiv %1 kann nicht wieder geöffnet werden: %2</source>
        <translation>La nouvelle archive %1 ne peut pas être rouverte : %2</translation>
    </message>
    <message>
        <source>Das neue Archiv %1 kann nicht auf den Datenträger geschrieben werden: %2</source>
        <translation>La nouvelle archive %1 ne peut pas être écrite sur le disque : %2</translation>
    </message>
    <message>
        <source>Das Archiv %1 kann nicht ersetzt werden: %2</source>
        <translation>L&apos;archive %1 ne peut pas être remplacée : %2</translation>
    </message>
    <message>
        <source>Das Archiv %1 wurde während des Lesens durch eine andere Datei ersetzt; beide bleiben, wie sie sind</source>
        <translation>L&apos;archive %1 a été remplacée par un autre fichier pendant sa lecture ; les deux restent telles quelles</translation>
    </message>
    <message>
        <source>das neue Archiv %1</source>
        <translation>la nouvelle archive %1</translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
    <message>
        <source>Über %s Migration</source>
        <translation>À propos de %s Migration</translation>
    </message>
    <message>
        <source>Diese Applikation überträgt die Daten einer bestehenden Installation von %s auf die Server von %s.</source>
        <translation>Cette application transfère les données d&apos;une installation existante de %s vers les serveurs de %s.</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Server-URL:</source>
        <translation>URL du serveur :</translation>
    </message>
    <message>
        <source>%s und %s beruhen beide auf derselben Technik für elektronisches Bestellen.</source>
        <translation>%s et %s reposent tous deux sur la même technique de commande électronique.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>TfrmCrashReport</name>
    <message>
        <source>Unerwarteter Fehler</source>
        <translation>Erreur inattendue</translation>
    </message>
    <message>
        <source>Im Programm ist ein unerwarteter Fehler aufgetreten. Bitte senden Sie diesen Bericht an den Support.</source>
        <translation>Une erreur inattendue s&apos;est produite dans le programme. Veuillez envoyer ce rapport au support.</translation>
    </message>
    <message>
        <source>Fehlerbericht speichern</source>
        <translation>Enregistrer le rapport d&apos;erreur</translation>
    </message>
    <message>
        <source>Der Bericht konnte nicht gespeichert werden:
%1</source>
        <translation>Le rapport n&apos;a pas pu être enregistré :
%1</translation>
    </message>
    <message>
        <source>&amp;Kopieren</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Speichern...</source>
        <translation>&amp;Enregistrer...</translation>
    </message>
    <message>
        <source>S&amp;chließen</source>
        <translation>&amp;Fermer</translation>
    </message>
</context>
<context>
    <name>TfrmLogin</name>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Der Migrationsassistent benötigt jetzt Ihren Lumio Online Benutzernamen und das Kennwort</source>
        <translation>L&apos;assistant de migration requiert votre nom d&apos;utilisateur et votre mot de passe Lumio Online</translation>
    </message>
    <message>
        <source>Der Proxy-Server benötigt Ihren Benutzernamen und das Kennwort.</source>
        <translation>Le serveur proxy a besoin de votre nom d&apos;utilisateur et de votre mot de passe.</translation>
    </message>
    <message>
        <source>Der Proxy-Server %1 benötigt Ihren Benutzernamen und das Kennwort.</source>
        <translation>Le serveur proxy %1 a besoin de votre nom d&apos;utilisateur et de votre mot de passe.</translation>
    </message>
    <message>
        <source>Proxy-Anmeldung</source>
        <translation>Connexion au proxy</translation>
    </message>
    <message>
        <source>&amp;Benutzername:</source>
        <translation>&amp;Nom d&apos;utilisateur :</translation>
    </message>
    <message>
        <source>&amp;Kennwort:</source>
        <translation>&amp;Mot de passe :</translation>
    </message>
    <message>
        <source>&amp;Abbrechen</source>
        <translation>Ann&amp;uler</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>%s Migration</source>
        <translation>%s Migration</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Kundennummern</source>
        <translation>Numéros de client</translation>
    </message>
    <message>
        <source>Übernehmen:</source>
        <translation>Transférer :</translation>
    </message>
    <message>
        <source>Scanner:</source>
        <translation>Lecteur :</translation>
    </message>
    <message>
        <source>Anschluss:</source>
        <translation>Port :</translation>
    </message>
    <message>
        <source>Seriennummer:</source>
        <translation>Numéro de série :</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>inconnu</translation>
    </message>
    <message>
        <source>Info...</source>
        <translation>Info...</translation>
    </message>
    <message>
        <source>Die Daten werden gerade übertragen. Bitte warten Sie, bis die laufende Übertragung beendet ist.</source>
        <translation>Les données sont en cours de transfert. Veuillez attendre la fin du transfert en cours.</translation>
    </message>
    <message>
        <source>Migration läuft</source>
        <translation>Migration en cours</translation>
    </message>
    <message>
        <source>Fehler beim Einloggen</source>
        <translation>Erreur de connexion</translation>
    </message>
    <message>
        <source>Übertragung abgeschlossen</source>
        <translation>Transfert terminé</translation>
    </message>
    <message>
        <source>Seriennummer auslesen</source>
        <translation>Lecture du numéro de série</translation>
    </message>
    <message>
        <source>Kontaktiere Scanner...</source>
        <translation>Contact avec le lecteur...</translation>
    </message>
    <message>
        <source>(Fehler beim Auslesen)</source>
        <translation>(erreur de lecture)</translation>
    </message>
    <message>
        <source>&amp;Kundennummern</source>
        <translation>&amp;Numéros de client</translation>
    </message>
    <message>
        <source>Alle aus&amp;wählen</source>
        <translation>Tout &amp;sélectionner</translation>
    </message>
    <message>
        <source>Keine a&amp;uswählen</source>
        <translation>Tout &amp;désélectionner</translation>
    </message>
    <message>
        <source>Über&amp;nehmen:</source>
        <translation>&amp;Transférer :</translation>
    </message>
    <message>
        <source>Nummer aus&amp;lesen...</source>
        <translation>&amp;Lire le numéro...</translation>
    </message>
    <message>
        <source>&amp;Abbrechen</source>
        <translation>Ann&amp;uler</translation>
    </message>
    <message>
        <source>&amp;Daten übertragen</source>
        <translation>&amp;Envoyer les données</translation>
    </message>
    <message>
        <source>Alle auswählen</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Keine auswählen</source>
        <translation>Tout désélectionner</translation>
    </message>
    <message>
        <source>Die Migration läuft noch. Wollen Sie sie abbrechen und das Programm beenden? Eine laufende Übertragung wird noch beendet.</source>
        <translation>La migration est encore en cours. Voulez-vous l&apos;interrompre et quitter le programme ? Un transfert en cours sera encore terminé.</translation>
    </message>
    <message>
        <source>Es wurde keine Installation von %1 gefunden. Gesucht wurde im Ordner %2 (aus APPDATA, sonst aus dem Wine-Präfix WINEPREFIX). Starten Sie das Programm als der Benutzer, der mit %1 arbeitet, oder setzen Sie APPDATA oder WINEPREFIX auf dessen Ordner.</source>
        <translation>Aucune installation de %1 n&apos;a été trouvée. Le dossier cherché est %2 (d&apos;après APPDATA, sinon d&apos;après le préfixe Wine WINEPREFIX). Lancez le programme en tant que l&apos;utilisateur qui travaille avec %1, ou faites pointer APPDATA ou WINEPREFIX vers son dossier.</translation>
    </message>
    <message>
        <source>Die Installation von %1 im Ordner %2 enthält keine Kundennummer. Legen Sie in %1 einen Kunden an, oder starten Sie das Programm als der Benutzer, der mit %1 arbeitet.</source>
        <translation>L&apos;installation de %1 dans le dossier %2 ne contient aucun numéro de client. Créez un client dans %1, ou lancez le programme en tant que l&apos;utilisateur qui travaille avec %1.</translation>
    </message>
    <message>
        <source>%1 von %2 ausgewählt</source>
        <translation>%1 sur %2 sélectionnés</translation>
    </message>
    <message>
        <source>Die Daten wurden an den Server übertragen. Wollen Sie nun Ihren Webbrowser starten und %1 besuchen?</source>
        <translation>Les données ont été transférées au serveur. Voulez-vous maintenant ouvrir votre navigateur et visiter %1 ?</translation>
    </message>
    <message>
        <source>Die Migration wurde abgebrochen.</source>
        <translation>La migration a été interrompue.</translation>
    </message>
</context>
<context>
    <name>TfrmProgressReport</name>
    <message>
        <source>Verbindung zum Server</source>
        <translation>Connexion au serveur</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>Aufgaben</source>
        <translation>Tâches</translation>
    </message>
    <message>
        <source>Aktuelle Aufgabe:</source>
        <translation>Tâche en cours :</translation>
    </message>
    <message>
        <source>Verbinde mit dem Server</source>
        <translation>Connexion au serveur...</translation>
    </message>
    <message>
        <source>Fortschritt</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Gesamt:</source>
        <translation>Total :</translation>
    </message>
    <message>
        <source>Gesamtfortschritt</source>
        <translation>Progression totale</translation>
    </message>
    <message>
        <source>Wird abgebrochen... die laufende Übertragung wird noch beendet</source>
        <translation>Interruption... le transfert en cours est encore terminé</translation>
    </message>
    <message>
        <source>&amp;Abbrechen</source>
        <translation>Ann&amp;uler</translation>
    </message>
    <message>
        <source>läuft</source>
        <translation>en cours</translation>
    </message>
    <message>
        <source>erledigt</source>
        <translation>terminé</translation>
    </message>
    <message>
        <source>fehlgeschlagen</source>
        <translation>échoué</translation>
    </message>
    <message>
        <source>nicht ausgeführt</source>
        <translation>non exécuté</translation>
    </message>
    <message>
        <source>wartet</source>
        <translation>en attente</translation>
    </message>
    <message>
        <source>noch etwa %1 s</source>
        <translation>encore environ %1 s</translation>
    </message>
    <message>
        <source>noch etwa %1 min</source>
        <translation>encore environ %1 min</translation>
    </message>
    <message>
        <source>Schritt %1 von %2</source>
        <translation>Étape %1 sur %2</translation>
    </message>
    <message>
        <source>Kunde %1 von %2: %3</source>
        <translation>Client %1 sur %2 : %3</translation>
    </message>
    <message>
        <source>%1 übertragen</source>
        <translation>%1 transférés</translation>
    </message>
</context>
<context>
    <name>TfrmRunSummary</name>
    <message>
        <source>Zusammenfassung</source>
        <translation>Résumé</translation>
    </message>
    <message>
        <source>Bericht &amp;speichern...</source>
        <translation>&amp;Enregistrer le rapport...</translation>
    </message>
    <message>
        <source>Erneut &amp;versuchen</source>
        <translation>&amp;Réessayer</translation>
    </message>
    <message>
        <source>S&amp;chließen</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>Lieferanten</source>
        <translation>fournisseurs</translation>
    </message>
    <message>
        <source>Artikel</source>
        <translation>articles</translation>
    </message>
    <message>
        <source>Vorlagen</source>
        <translation>modèles</translation>
    </message>
    <message>
        <source>Lagerorte</source>
        <translation>emplacements de stockage</translation>
    </message>
    <message>
        <source>Inventare</source>
        <translation>inventaires</translation>
    </message>
    <message>
        <source>Artikelzeilen</source>
        <translation>lignes d&apos;articles</translation>
    </message>
    <message>
        <source>Aufträge</source>
        <translation>commandes</translation>
    </message>
    <message>
        <source>1 Kunde</source>
        <translation>1 client</translation>
    </message>
    <message>
        <source>%1 Kunden</source>
        <translation>%1 clients</translation>
    </message>
    <message>
        <source>übertragen</source>
        <translation>transféré</translation>
    </message>
    <message>
        <source>fehlgeschlagen</source>
        <translation>échoué</translation>
    </message>
    <message>
        <source>nicht übertragen</source>
        <translation>non transféré</translation>
    </message>
    <message>
        <source>Die Migration ist abgeschlossen.</source>
        <translation>La migration est terminée.</translation>
    </message>
    <message>
        <source>Die Migration ist fehlgeschlagen.</source>
        <translation>La migration a échoué.</translation>
    </message>
    <message>
        <source>Die Migration wurde abgebrochen.</source>
        <translation>La migration a été interrompue.</translation>
    </message>
    <message>
        <source>Bericht speichern</source>
        <translation>Enregistrer le rapport</translation>
    </message>
    <message>
        <source>JSON-Dateien (*.json)</source>
        <translation>Fichiers JSON (*.json)</translation>
    </message>
    <message>
        <source>&amp;Ausgelassen:</source>
        <translation>&amp;Omis :</translation>
    </message>
    <message>
        <source>Ausgelassen</source>
        <translation>Omis</translation>
    </message>
</context>
</TS>
