/* The GTK 4 test application: a window whose controls GTK 4 names by their type when they
 * have no name of their own (an icon-only button, a menu button, an entry), beside one that is
 * named ("Press"), to see how its accessible tree reads and where its extents point.
 *
 *   ready               the window is mapped
 *   button pressed N    the "Press" button was pressed
 *   icon pressed N      the icon-only button was pressed */
#include <gtk/gtk.h>
#include <stdio.h>

static int presses = 0;
static int icon_presses = 0;

static void on_press(GtkButton *button, gpointer unused) {
  (void)button;
  (void)unused;
  printf("button pressed %d\n", ++presses);
}

static void on_icon(GtkButton *button, gpointer unused) {
  (void)button;
  (void)unused;
  printf("icon pressed %d\n", ++icon_presses);
}

static void on_map(GtkWidget *window, gpointer unused) {
  (void)window;
  (void)unused;
  printf("ready\n");
}

static void on_activate(GtkApplication *application, gpointer unused) {
  (void)unused;
  GtkWidget *window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "Target4");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 260);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  GtkWidget *press = gtk_button_new_with_label("Press");
  g_signal_connect(press, "clicked", G_CALLBACK(on_press), NULL);
  gtk_box_append(GTK_BOX(box), press);
  GtkWidget *icon = gtk_button_new_from_icon_name("edit-find-symbolic");
  g_signal_connect(icon, "clicked", G_CALLBACK(on_icon), NULL);
  gtk_box_append(GTK_BOX(box), icon);
  gtk_box_append(GTK_BOX(box), gtk_menu_button_new());
  gtk_box_append(GTK_BOX(box), gtk_entry_new());
  gtk_box_append(GTK_BOX(box), gtk_label_new("A label"));
  gtk_window_set_child(GTK_WINDOW(window), box);
  g_signal_connect(window, "map", G_CALLBACK(on_map), NULL);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  GtkApplication *application = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), NULL);
  const int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return status;
}
